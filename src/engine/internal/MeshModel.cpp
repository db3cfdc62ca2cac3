/*
 * Builds node trees and normals for models made from plain triangles. emptyModel supplies the root
 * that addNode hangs further nodes from, so it comes first. generateSmoothNormals works on one
 * Geometry by itself: it measures the faces, gathers them by position, then gives each corner a
 * normal and splits vertices whose corners disagree.
 */
#include "engine/internal/MeshModel.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/internal/GeometryBuilder.h"

namespace ombrix::engine::internal {
namespace {

constexpr std::size_t kMaxFacesAround = 256;

}  // namespace

Model emptyModel() {
  Model model;
  SceneNode root;
  root.name = kRootName;
  // With the scale applied before the rotation, (1, 2, 3) becomes (1, 2, -3) and then (-1, 2, 3):
  // together they mirror X, which swaps handedness.
  root.transform.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);  // 180 degrees about Y
  root.transform.scale = glm::vec3(1.0f, 1.0f, -1.0f);
  model.nodes.push_back(std::move(root));
  model.meshes.push_back(kRootNode);
  return model;
}

// `parent` must be the index of an existing node; it is used unchecked.
int addNode(Model& model, int parent, std::string name, int geometry, int material) {
  SceneNode node;
  node.name = std::move(name);
  node.parent = parent;
  node.geometry = geometry;
  node.material = material;
  node.kind = geometry >= 0 ? NodeKind::Mesh : NodeKind::Transform;
  const int index = static_cast<int>(model.nodes.size());
  model.nodes.push_back(std::move(node));
  // Looked up by index after the push, which may have moved the nodes in memory.
  model.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
  if (geometry >= 0) model.meshes.push_back(index);
  return index;
}

void generateSmoothNormals(Geometry& g, float creaseDegrees) {
  const std::size_t triangles = g.indices.size() / 3;
  std::vector<glm::vec3> faceNormal(triangles);  // length: twice the area
  for (std::size_t t = 0; t < triangles; ++t) {
    const glm::vec3& a = g.positions[g.indices[t * 3]];
    const glm::vec3& b = g.positions[g.indices[t * 3 + 1]];
    const glm::vec3& c = g.positions[g.indices[t * 3 + 2]];
    faceNormal[t] = glm::cross(b - a, c - a);
  }
  // The faces around each position (vertices at the same place share them).
  auto key = [](const glm::vec3& p) { return std::make_tuple(p.x, p.y, p.z); };
  std::map<std::tuple<float, float, float>, std::vector<std::size_t>> around;
  for (std::size_t t = 0; t < triangles; ++t)
    for (int k = 0; k < 3; ++k) around[key(g.positions[g.indices[t * 3 + k]])].push_back(t);

  const float cosCrease = std::cos(glm::radians(creaseDegrees));
  auto unit = [](const glm::vec3& v) {
    const float l = glm::length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : glm::vec3(0.0f);
  };
  // Each corner gets its own normal; a vertex used by corners with different normals is split.
  std::vector<glm::vec3> normals(g.positions.size(), glm::vec3(0.0f));
  std::vector<bool> assigned(g.positions.size(), false);
  const std::span<std::uint32_t> indices = g.indices.edit();
  for (std::size_t t = 0; t < triangles; ++t) {
    const glm::vec3 own = unit(faceNormal[t]);
    for (int k = 0; k < 3; ++k) {
      std::uint32_t& index = indices[t * 3 + k];
      glm::vec3 sum(0.0f);
      const auto& faces = around[key(g.positions[index])];
      // A position shared by very many faces (a degenerate or hostile file) stays flat, so the
      // work stays linear in the file's size.
      if (faces.size() <= kMaxFacesAround) {
        for (std::size_t other : faces) {
          // The test uses unit normals but the sum takes the raw ones, so a larger face weighs
          // more. A crease of 30 degrees sets the limit at about 0.866; cube faces at 90 degrees
          // have a dot product of 0 and stay apart.
          if (glm::dot(own, unit(faceNormal[other])) >= cosCrease) sum += faceNormal[other];
        }
      }
      glm::vec3 n = unit(sum);
      // The sum is zero when the position has too many faces or the normals cancel. The face's own
      // normal stands in, itself zero for a triangle without area.
      if (n == glm::vec3(0.0f)) n = own;
      if (!assigned[index]) {
        normals[index] = n;
        assigned[index] = true;
      } else if (glm::any(glm::greaterThan(glm::abs(normals[index] - n), glm::vec3(1e-5f)))) {
        // The first corner keeps the vertex; a differing one gets a copy at the end. uv0 and
        // colors, where present, grow with positions so that one index keeps serving them all.
        const std::uint32_t copy = static_cast<std::uint32_t>(g.positions.size());
        g.positions.push_back(g.positions[index]);
        if (!g.uv0.empty()) g.uv0.push_back(g.uv0[index]);
        if (!g.colors.empty()) g.colors.push_back(g.colors[index]);
        normals.push_back(n);
        assigned.push_back(true);
        index = copy;
      }
    }
  }
  g.normals = std::move(normals);
}

}  // namespace ombrix::engine::internal
