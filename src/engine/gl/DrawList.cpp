/*
 * Turns the model's mesh nodes into draw items and packs their matrices for instancing. build
 * sorts each node into one of three routes: an item of its own for deformed or specially shown
 * meshes, one item per instance for blended ones, or a shared batch for the rest. uploadInstances
 * then flattens the items' matrices and records where each item starts, so it has to run after
 * build and before drawing.
 */
#include "engine/gl/DrawList.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace ombrix::engine::gl {

void DrawList::clear() {
  solid_.clear();
  blended_.clear();
}

void DrawList::build(const Model& model, const std::vector<glm::mat4>& world,
                     const SceneResources& resources, const AppearanceTable& looks,
                     const glm::vec3& cameraPosition, const std::vector<int>* only,
                     const std::vector<int>* hidden) {
  clear();
  // Maps geometry, material and winding to an index in solid_. An index stays valid when solid_
  // grows and moves its items, which a pointer would not.
  std::map<std::tuple<int, int, bool>, std::size_t> batches;
  for (int n : only ? *only : model.meshes) {
    // Node 0 is skipped along with indices outside the node list.
    if (n <= 0 || static_cast<std::size_t>(n) >= model.nodes.size()) continue;
    // The binary search finds nodes reliably only while the list is ascending.
    if (hidden && std::binary_search(hidden->begin(), hidden->end(), n)) continue;
    const SceneNode& node = model.nodes[static_cast<std::size_t>(n)];
    const GpuGeometry* gpu = resources.geometry(node.geometry);
    if (!gpu) continue;
    const std::optional<int> material =
        node.material >= 0 ? std::optional<int>(node.material) : std::nullopt;
    const glm::mat4& nodeWorld = world[static_cast<std::size_t>(n)];
    std::vector<glm::mat4> worlds;
    if (node.instanceTransforms.empty())
      worlds.push_back(nodeWorld);
    else
      for (const auto& t : node.instanceTransforms) worlds.push_back(nodeWorld * t);
    const bool blend =
        material && static_cast<std::size_t>(*material) < model.materials.size() &&
        model.materials[static_cast<std::size_t>(*material)].alphaMode == AlphaMode::Blend;
    const bool skinned = gpu->skinnable && node.skin >= 0 &&
                         static_cast<std::size_t>(node.skin) < model.skins.size() &&
                         resources.skinFits(node.skin);
    const bool ownLook = looks.showsOwnMaterial(n);
    const Aabb& localBounds = model.geometries[static_cast<std::size_t>(node.geometry)].localBounds;
    if (skinned || gpu->morphTargetCount > 0 || !ownLook) {
      // Deformed meshes are drawn one by one. A skinned mesh follows its joints' world
      // matrices, which already hold every parent transform.
      const glm::mat4 w = skinned ? glm::mat4(1.0f) : worlds.front();
      // Diagnostic materials are opaque whatever the own material's alpha mode.
      const bool blendNow = blend && ownLook;
      // Winding is taken from the node's own matrix, because w is the identity for a skinned mesh
      // and would never read as mirrored.
      const bool mirrored = glm::determinant(glm::mat3(nodeWorld)) < 0;
      const Aabb box = localBounds.transformed(nodeWorld);
      DrawItem item{n,        node.geometry, material,
                    mirrored, {w},           glm::length(box.center() - cameraPosition)};
      (blendNow ? blended_ : solid_).push_back(std::move(item));
      continue;
    }
    for (const glm::mat4& w : worlds) {
      // Tested per instance: one instance scaled by (-1, 1, 1) goes to a different batch from its
      // unmirrored siblings.
      const bool mirrored = glm::determinant(glm::mat3(w)) < 0;
      if (blend) {
        const Aabb box = localBounds.transformed(w);
        blended_.push_back({std::nullopt,
                            node.geometry,
                            material,
                            mirrored,
                            {w},
                            glm::length(box.center() - cameraPosition)});
        continue;
      }
      auto key = std::make_tuple(node.geometry, node.material, mirrored);
      // The index is recorded before the push, when solid_.size() is still the place the new item
      // will take. Three plain instances and one mirrored instance of the same geometry and
      // material give two items, holding three and one matrices.
      auto [it, added] = batches.try_emplace(key, solid_.size());
      if (added) solid_.push_back({std::nullopt, node.geometry, material, mirrored, {}, 0});
      solid_[it->second].worlds.push_back(w);
    }
  }
  // Being stable, the sort keeps items of equal depth in the order they were added.
  std::stable_sort(blended_.begin(), blended_.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

void DrawList::uploadInstances() {
  instanceData_.clear();
  GLsizei next = 0;
  auto append = [&](DrawItem& item) {
    // Counted in matrices, not floats: items holding 2, 1 and 3 matrices start at 0, 2 and 3.
    item.firstInstance = next;
    for (const glm::mat4& w : item.worlds) {
      const float* m = &w[0][0];
      instanceData_.insert(instanceData_.end(), m, m + 16);
    }
    next += static_cast<GLsizei>(item.worlds.size());
  };
  for (auto& item : solid_) append(item);
  for (auto& item : blended_) append(item);
  glBindBuffer(GL_ARRAY_BUFFER, instances_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
               instanceData_.data(), GL_STREAM_DRAW);
}

}  // namespace ombrix::engine::gl
