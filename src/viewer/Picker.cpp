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
std::optional<float> hitGeometry(const Geometry& g, std::span<const glm::vec3> positions,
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

Picker::Picker(const engine::Model& model) : model_(model), skinBounds_(model.nodes.size()) {
  for (std::size_t node = 0; node < model.nodes.size(); ++node) {
    const engine::SceneNode& n = model.nodes[node];
    if (n.skin < 0 || static_cast<std::size_t>(n.skin) >= model.skins.size() || n.geometry < 0 ||
        static_cast<std::size_t>(n.geometry) >= model.geometries.size())
      continue;
    const Geometry& g = model.geometries[static_cast<std::size_t>(n.geometry)];
    if (g.joints0.size() != g.positions.size() || g.weights0.size() != g.positions.size()) continue;
    // A skinned vertex is a weighted mean of its rest position moved by each of its joints (and
    // of the origin, for weights summing to less than one), so in any pose it stays within the
    // union of each joint's rest box moved by that joint.
    SkinBounds bounds;
    bounds.restBoxes.resize(model.skins[static_cast<std::size_t>(n.skin)].joints.size());
    const bool second =
        g.joints1.size() == g.positions.size() && g.weights1.size() == g.positions.size();
    bool convex = true;
    for (std::size_t v = 0; v < g.positions.size() && convex; ++v) {
      float sum = 0;
      for (int set = 0; set < (second ? 2 : 1); ++set) {
        const glm::u16vec4& joints = set == 0 ? g.joints0[v] : g.joints1[v];
        const glm::vec4& weights = set == 0 ? g.weights0[v] : g.weights1[v];
        for (int k = 0; k < 4; ++k) {
          if (weights[k] < 0 || !std::isfinite(weights[k])) convex = false;
          if (weights[k] <= 0 || joints[k] >= bounds.restBoxes.size()) continue;
          bounds.restBoxes[joints[k]].extend(g.positions[v]);
          sum += weights[k];
        }
      }
      convex = convex && sum <= 1.0f + 1e-3f;
      bounds.partial = bounds.partial || sum < 1.0f - 1e-3f;
    }
    if (convex) skinBounds_[node] = std::move(bounds);
  }
}

// The box around a skinned mesh in the current pose, without deforming it; nothing when the
// mesh has no such box (morph targets at work, weights that are no weighted mean).
std::optional<engine::Aabb> Picker::skinnedBound(int node,
                                                 const std::vector<glm::mat4>& world) const {
  const auto& bounds = skinBounds_[static_cast<std::size_t>(node)];
  if (!bounds) return std::nullopt;
  const engine::SceneNode& n = model_.nodes[static_cast<std::size_t>(node)];
  const Geometry& g = model_.geometries[static_cast<std::size_t>(n.geometry)];
  const std::vector<float>& morphs = engine::morphWeightsOf(model_, node);
  for (std::size_t t = 0; t < g.morphTargets.size() && t < morphs.size(); ++t)
    if (morphs[t] != 0) return std::nullopt;
  std::vector<glm::mat4> joints;
  engine::computeJointMatrices(world, model_.skins[static_cast<std::size_t>(n.skin)], joints);
  engine::Aabb box;
  if (bounds->partial) box.extend(glm::vec3(0.0f));
  for (std::size_t j = 0; j < bounds->restBoxes.size() && j < joints.size(); ++j)
    box.extend(bounds->restBoxes[j].transformed(joints[j]));
  return box;
}

const Picker::Posed& Picker::posedMesh(int node) const {
  auto& slot = posed_[static_cast<std::size_t>(node)];
  const std::vector<float>& morphs = engine::morphWeightsOf(model_, node);
  if (slot && slot->morphs == morphs) return *slot;
  Posed p;
  p.morphs = morphs;
  // In world space, with the model root's change of handedness applied.
  p.positions = engine::deformedWorldPositions(model_, node);
  for (const glm::vec3& v : p.positions) p.box.extend(v);
  return slot.emplace(std::move(p));
}

std::optional<PickHit> Picker::cast(const std::vector<int>& meshes, const PickRay& ray) const {
  const engine::Model& model = model_;
  std::optional<PickHit> out;
  float best = std::numeric_limits<float>::infinity();
  std::vector<glm::mat4> world;
  engine::computeWorldMatrices(model, world);
  // Deformed vertices are kept while the pose stands.
  if (world != posedWorld_) {
    posedWorld_ = world;
    posed_.assign(model.nodes.size(), std::nullopt);
  }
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
      if (const auto bound = skinnedBound(node, world)) {
        bool near = false;
        for (const glm::mat4& copy : copies) {
          const glm::mat4 inverse = glm::inverse(copy);
          near = near || enterBox(*bound, glm::vec3(inverse * glm::vec4(ray.origin, 1.0f)),
                                  glm::vec3(inverse * glm::vec4(ray.direction, 0.0f)), best);
        }
        if (!near) continue;
      }
      const Posed& posed = posedMesh(node);
      for (const glm::mat4& copy : copies) {
        const glm::mat4 inverse = glm::inverse(copy);
        const glm::vec3 origin(inverse * glm::vec4(ray.origin, 1.0f));
        const glm::vec3 direction(inverse * glm::vec4(ray.direction, 0.0f));
        if (auto t = hitGeometry(g, posed.positions, posed.box, origin, direction, best)) {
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
      if (auto t = hitGeometry(g, g.positions.span(), g.localBounds, origin, direction, best)) {
        best = *t;
        out = PickHit{node, *t, ray.origin + *t * ray.direction};
      }
    }
  }
  return out;
}

}  // namespace ombrix
