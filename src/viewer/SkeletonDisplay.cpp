/*
 * Turns a skin's bind pose into triangles that skinning can move like those of an ordinary mesh.
 * buildSkeletonDisplay first recovers each bone's position and nearest ancestor bone, then
 * collects segments together with the bone that moves them. Triangles are emitted through Builder
 * only after that, because the sphere sizes depend on the longest segment. firstMeshSkinnedBy
 * picks a mesh node of the kind whose vertices give the leaf bones their length.
 */
#include "viewer/SkeletonDisplay.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ombrix {
namespace {

using engine::Geometry;
using engine::Model;

// Appends to the geometry it refers to. `bone` is written into every vertex added, so it must be
// set before each spur or sphere.
struct Builder {
  Geometry& g;
  std::uint16_t bone = 0;

  void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // A triangle without area has a zero cross product; the up vector replaces it and avoids a
    // division by zero.
    n = len > 0 ? n / len : glm::vec3(0, 1, 0);
    for (const glm::vec3& p : {a, b, c}) {
      g.positions.push_back(p);
      g.normals.push_back(n);
      g.joints0.emplace_back(bone, 0, 0, 0);
      g.weights0.emplace_back(1, 0, 0, 0);
      g.localBounds.extend(p);
    }
  }

  // Zero width at `from`, widest (half-width 0.05 x length) at a quarter, zero again at `to`.
  void spur(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 axis = to - from;
    const float length = glm::length(axis);
    if (!(length > 0)) return;
    const glm::vec3 d = axis / length;
    // A helper nearly parallel to d would make the cross product vanish, so steep spurs take x
    // instead of y.
    const glm::vec3 helper = std::fabs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(d, helper)) * (0.05f * length);
    const glm::vec3 v = glm::normalize(glm::cross(d, u)) * (0.05f * length);
    const glm::vec3 c = from + d * (length / 4);
    const glm::vec3 ring[4] = {c + u, c + v, c - u, c - v};
    for (int i = 0; i < 4; ++i) {
      const glm::vec3& p = ring[i];
      const glm::vec3& q = ring[(i + 1) % 4];
      // The two pyramids take p and q in opposite order so that both are wound outward, and with
      // them the normals triangle() derives.
      triangle(from, q, p);
      triangle(to, p, q);
    }
  }

  // A sphere of 6 segments around and 6 rings, flat shaded.
  void sphere(glm::vec3 centre, float radius) {
    if (!(radius > 0)) return;
    constexpr int kSegments = 6;
    constexpr float kPi = 3.14159265f;
    auto at = [&](int ring, int segment) {
      const float theta = kPi * static_cast<float>(ring) / kSegments;
      const float phi = 2 * kPi * static_cast<float>(segment) / kSegments;
      return centre + radius * glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                                         std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < kSegments; ++r)
      for (int s = 0; s < kSegments; ++s) {
        const glm::vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
        // The first and last rings shrink to the poles, where a meets b or c meets d, so one
        // triangle of each quad there is dropped. That leaves 6 x 10 = 60 triangles.
        if (r > 0) triangle(a, b, c);
        if (r + 1 < kSegments) triangle(b, d, c);
      }
  }
};

}  // namespace

// Returns the node index itself, not its place in `meshes`; indices outside the model are passed
// over.
int firstMeshSkinnedBy(const Model& model, const std::vector<int>& meshes, int skin) {
  for (int n : meshes)
    if (n >= 0 && static_cast<std::size_t>(n) < model.nodes.size() &&
        model.nodes[static_cast<std::size_t>(n)].skin == skin)
      return n;
  return -1;
}

std::optional<Geometry> buildSkeletonDisplay(const Model& model, int skinIndex, int mesh) {
  if (skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= model.skins.size()) return {};
  const engine::Skin& skin = model.skins[static_cast<std::size_t>(skinIndex)];
  const std::size_t bones = skin.joints.size();
  // Bone indices are kept in 16 bits from here on, so a larger skin is refused rather than wrapped
  // around.
  if (bones == 0 || bones > 65535) return {};

  // Bind-pose positions in the mesh's space, and each bone's parent bone.
  std::vector<glm::vec3> position(bones);
  std::map<int, int> boneOfNode;
  for (std::size_t j = 0; j < bones; ++j) {
    // An inverse bind matrix takes mesh space to bone space, so the translation column of its
    // inverse is the bone's origin in the mesh. A bone without a matrix lands at the mesh's
    // origin.
    const glm::mat4 bind = j < skin.inverseBindMatrices.size()
                               ? glm::inverse(skin.inverseBindMatrices[j])
                               : glm::mat4(1.0f);
    position[j] = glm::vec3(bind[3]);
    // When a node is listed twice, emplace keeps the first bone, and child bones attach to that
    // one.
    boneOfNode.emplace(skin.joints[j], static_cast<int>(j));
  }
  std::vector<int> parent(bones, -1), depth(bones, 0);
  std::vector<std::vector<int>> children(bones);
  for (std::size_t j = 0; j < bones; ++j) {
    int node = skin.joints[j];
    std::size_t guard = 0;
    // Climbs past nodes that are not joints until an ancestor is a bone. The guard ends the climb
    // if the parent links form a loop.
    while (node >= 0 && static_cast<std::size_t>(node) < model.nodes.size() &&
           guard++ < model.nodes.size()) {
      node = model.nodes[static_cast<std::size_t>(node)].parent;
      if (auto it = boneOfNode.find(node); it != boneOfNode.end()) {
        parent[j] = it->second;
        children[static_cast<std::size_t>(it->second)].push_back(static_cast<int>(j));
        break;
      }
    }
  }
  // Depth is the number of bones above this one, 0 for a root; the guard again bounds a loop.
  for (std::size_t j = 0; j < bones; ++j) {
    int p = parent[j];
    std::size_t guard = 0;
    while (p >= 0 && guard++ < bones) {
      ++depth[j];
      p = parent[static_cast<std::size_t>(p)];
    }
  }

  // Leaf bones reach along the vertices they move: those weighted to them that the mesh's
  // triangles use at least twice.
  std::vector<std::pair<glm::vec3, glm::vec3>> spurs;  // from, to, with the bone below
  std::vector<std::uint16_t> spurBone;
  const Geometry* geometry = nullptr;
  if (mesh >= 0 && static_cast<std::size_t>(mesh) < model.nodes.size()) {
    const int g = model.nodes[static_cast<std::size_t>(mesh)].geometry;
    if (g >= 0 && static_cast<std::size_t>(g) < model.geometries.size())
      geometry = &model.geometries[static_cast<std::size_t>(g)];
  }
  std::vector<std::uint32_t> uses;
  if (geometry) {
    uses.assign(geometry->positions.size(), 0);
    if (geometry->indexed) {
      for (std::uint32_t i : geometry->indices)
        if (i < uses.size()) ++uses[i];
    } else {
      // Without indices, each vertex serves a single triangle corner.
      std::fill(uses.begin(), uses.end(), 1u);
    }
  }
  for (std::size_t j = 0; j < bones; ++j) {
    for (int c : children[j]) {
      spurs.emplace_back(position[j], position[static_cast<std::size_t>(c)]);
      spurBone.push_back(static_cast<std::uint16_t>(j));
    }
    if (!children[j].empty() || !geometry) continue;
    engine::Aabb box;
    std::uint32_t references = 0;
    const auto& g = *geometry;
    for (std::size_t v = 0; v < g.positions.size() && v < g.joints0.size() && v < g.weights0.size();
         ++v) {
      bool weighted = false;
      for (int k = 0; k < 4; ++k) weighted |= g.joints0[v][k] == j && g.weights0[v][k] > 0.00001f;
      if (!weighted) continue;
      box.extend(g.positions[v]);
      references += uses[v];
    }
    // The count is a sum over the bone's vertices, so two vertices used once each are enough.
    if (references < 2 || box.empty()) continue;
    // Half the box diagonal: a 3 x 4 x 0 box gives a spur 2.5 long. It continues the line from the
    // parent bone, or points at the box centre when there is no parent.
    const float length = 0.5f * glm::length(box.max - box.min);
    glm::vec3 direction = parent[j] >= 0
                              ? position[j] - position[static_cast<std::size_t>(parent[j])]
                              : box.center() - position[j];
    if (!(glm::length(direction) > 0) || !(length > 0)) continue;
    direction = glm::normalize(direction);
    spurs.emplace_back(position[j], position[j] + direction * length);
    spurBone.push_back(static_cast<std::uint16_t>(j));
  }

  Geometry out;
  out.name = "skeleton";
  Builder b{out};
  float longest = 0;
  for (std::size_t s = 0; s < spurs.size(); ++s) {
    b.bone = spurBone[s];
    b.spur(spurs[s].first, spurs[s].second);
    longest = std::max(longest, glm::length(spurs[s].second - spurs[s].first));
  }
  for (std::size_t j = 0; j < bones; ++j) {
    b.bone = static_cast<std::uint16_t>(j);
    // Each level down is a tenth smaller: with a longest spur of 10, a root's radius is 0.005 and
    // a bone at depth 2 gets 0.00405. With no spurs the radius is 0 and sphere() adds nothing,
    // which can leave the whole display empty.
    b.sphere(position[j], 0.5f * 0.01f * (longest / 10) * std::pow(0.9f, float(depth[j])));
  }
  if (out.positions.empty()) return {};
  return out;
}

}  // namespace ombrix
