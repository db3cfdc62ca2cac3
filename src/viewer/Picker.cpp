#include "viewer/Picker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/animation/Deformation.h"

namespace ombrix {
namespace {

using engine::Geometry;
using engine::PrimitiveMode;

// Entry distance of the ray into the box, or nothing when it misses it before `limit`.
std::optional<float> enterBox(const engine::Aabb& box, const glm::vec3& origin,
                              const glm::vec3& direction, float limit) {
  if (box.empty()) return std::nullopt;
  float near = 0.0f, far = limit;
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0.0f) {
      if (origin[axis] < box.min[axis] || origin[axis] > box.max[axis]) return std::nullopt;
      continue;
    }
    float t0 = (box.min[axis] - origin[axis]) / direction[axis];
    float t1 = (box.max[axis] - origin[axis]) / direction[axis];
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
    if (near > far) return std::nullopt;
  }
  return near;
}

// Distance to a triangle seen from either side (Moller-Trumbore), or nothing.
std::optional<float> hitTriangle(const glm::vec3& origin, const glm::vec3& direction,
                                 const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 e1 = b - a, e2 = c - a;
  const glm::vec3 p = glm::cross(direction, e2);
  const float det = glm::dot(e1, p);
  if (std::abs(det) < 1e-12f) return std::nullopt;  // parallel or degenerate
  const float inv = 1.0f / det;
  const glm::vec3 s = origin - a;
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return std::nullopt;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(direction, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  const float t = glm::dot(e2, q) * inv;
  if (t < 0.0f) return std::nullopt;
  return t;
}

// Calls f(i0, i1, i2) for every triangle the geometry draws; nothing for points and lines.
template <class F>
void forEachTriangle(const Geometry& g, F&& f) {
  const std::size_t n = g.elementCount();
  auto at = [&](std::size_t i) -> std::uint32_t {
    return g.indexed ? g.indices[i] : static_cast<std::uint32_t>(i);
  };
  switch (g.mode) {
    case PrimitiveMode::Triangles:
      for (std::size_t i = 0; i + 2 < n; i += 3) f(at(i), at(i + 1), at(i + 2));
      break;
    case PrimitiveMode::TriangleStrip:
      for (std::size_t i = 0; i + 2 < n; ++i) f(at(i), at(i + 1), at(i + 2));
      break;
    case PrimitiveMode::TriangleFan:
      for (std::size_t i = 1; i + 1 < n; ++i) f(at(0), at(i), at(i + 1));
      break;
    default:
      break;
  }
}

bool deformed(const engine::Model& model, int node, const Geometry& g) {
  const engine::SceneNode& n = model.nodes[static_cast<std::size_t>(node)];
  if (n.skin >= 0 && static_cast<std::size_t>(n.skin) < model.skins.size() &&
      g.joints0.size() == g.positions.size() && g.weights0.size() == g.positions.size())
    return true;
  const std::vector<float>& weights = engine::morphWeightsOf(model, node);
  for (std::size_t t = 0; t < g.morphTargets.size() && t < weights.size(); ++t)
    if (weights[t] != 0 && g.morphTargets[t].positions.size() == g.positions.size()) return true;
  return false;
}

// The nearest hit of the ray with the triangles over `positions` (in the ray's space) before
// `best`, after a test against their box.
std::optional<float> hitGeometry(const Geometry& g, const std::vector<glm::vec3>& positions,
                                 const engine::Aabb& box, const glm::vec3& origin,
                                 const glm::vec3& direction, float best) {
  if (!enterBox(box, origin, direction, best)) return std::nullopt;
  std::optional<float> nearest;
  forEachTriangle(g, [&](std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
    if (auto t = hitTriangle(origin, direction, positions[i0], positions[i1], positions[i2])) {
      if (*t < best) best = nearest.emplace(*t);
    }
  });
  return nearest;
}

}  // namespace

std::optional<PickHit> castPickRay(const engine::Model& model, const std::vector<int>& meshes,
                                   const PickRay& ray) {
  std::optional<PickHit> out;
  float best = std::numeric_limits<float>::infinity();
  std::vector<glm::mat4> world;
  engine::computeWorldMatrices(model, world);
  for (int node : meshes) {
    if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size()) continue;
    const engine::SceneNode& n = model.nodes[static_cast<std::size_t>(node)];
    if (n.geometry < 0 || static_cast<std::size_t>(n.geometry) >= model.geometries.size()) continue;
    const Geometry& g = model.geometries[static_cast<std::size_t>(n.geometry)];
    if (g.positions.empty()) continue;
    const glm::mat4& nodeWorld = world[static_cast<std::size_t>(node)];
    // Each drawn copy: the node's world matrix, times an instance transform when it has them.
    std::vector<glm::mat4> copies;
    if (n.instanceTransforms.empty()) copies.push_back(glm::mat4(1.0f));
    for (const glm::mat4& t : n.instanceTransforms)
      copies.push_back(nodeWorld * t * glm::inverse(nodeWorld));

    if (deformed(model, node, g)) {
      // Already in world space, with the model root's change of handedness applied.
      const std::vector<glm::vec3> posed = engine::deformedWorldPositions(model, node);
      engine::Aabb box;
      for (const glm::vec3& p : posed) box.extend(p);
      for (const glm::mat4& copy : copies) {
        const glm::mat4 inverse = glm::inverse(copy);
        const glm::vec3 origin(inverse * glm::vec4(ray.origin, 1.0f));
        const glm::vec3 direction(inverse * glm::vec4(ray.direction, 0.0f));
        if (auto t = hitGeometry(g, posed, box, origin, direction, best)) {
          best = *t;
          out = PickHit{node, *t, ray.origin + *t * ray.direction};
        }
      }
      continue;
    }
    // A still mesh: the ray goes into the geometry's own space instead of every vertex out.
    for (const glm::mat4& copy : copies) {
      const glm::mat4 inverse = glm::inverse(copy * nodeWorld);
      const glm::vec3 origin(inverse * glm::vec4(ray.origin, 1.0f));
      const glm::vec3 direction(inverse * glm::vec4(ray.direction, 0.0f));
      if (auto t = hitGeometry(g, g.positions, g.localBounds, origin, direction, best)) {
        best = *t;
        out = PickHit{node, *t, ray.origin + *t * ray.direction};
      }
    }
  }
  return out;
}

}  // namespace ombrix
