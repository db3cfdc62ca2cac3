/*
 * Computes matrices, boxes, visibility and variant materials from a Model's node list. Questions
 * about a node's ancestors follow parent indices upwards, while bounds follow the children lists
 * downwards, so the two kinds of link must agree. Nothing is cached: each call reads the
 * transforms and flags as they stand.
 */
#include "engine/Scene.h"

#include <glm/gtc/matrix_transform.hpp>

namespace ombrix::engine {

void Aabb::extend(const Aabb& box) {
  // An empty box has min at +infinity; extending by that point would push this box's max to
  // infinity.
  if (box.empty()) return;
  extend(box.min);
  extend(box.max);
}

Aabb Aabb::transformed(const glm::mat4& m) const {
  Aabb out;
  if (empty()) return out;
  // The bits of i pick the corner: 5 (binary 101) takes max.x, min.y and max.z.
  for (int i = 0; i < 8; ++i) {
    glm::vec3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    out.extend(glm::vec3(m * glm::vec4(corner, 1.0f)));
  }
  return out;
}

glm::mat4 Transform::local() const {
  // While `matrix` is set, changes to translation, rotation or scale have no effect.
  if (matrix) return *matrix;
  glm::mat4 m = glm::translate(glm::mat4(1.0f), translation);
  m *= glm::mat4_cast(rotation);
  // Scale acts on a point first, then rotation, then translation: with scale 2 and translation 5,
  // x = 1 lands at 7.
  return glm::scale(m, scale);
}

glm::mat4 Model::worldMatrix(int node) const {
  glm::mat4 m(1.0f);
  // Parents come before their children, so the walk up ends.
  for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent) {
    m = nodes[static_cast<std::size_t>(n)].transform.local() * m;
  }
  return m;
}

std::vector<int> Model::hiddenByFile() const {
  std::vector<int> out;
  // Parents come before their children; a node that does not is looked up on its own.
  std::vector<char> hidden(nodes.size(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int parent = nodes[i].parent;
    const bool parentHidden = parent >= 0 && static_cast<std::size_t>(parent) < i
                                  ? hidden[static_cast<std::size_t>(parent)] != 0
                                  : parent >= 0 && !shownByFile(parent);
    hidden[i] = !nodes[i].visible || parentHidden;
    if (hidden[i]) out.push_back(static_cast<int>(i));
  }
  return out;
}

bool Model::shownByFile(int node) const {
  // At most one step per node: a broken parent chain cannot loop.
  for (std::size_t steps = 0;
       node >= 0 && static_cast<std::size_t>(node) < nodes.size() && steps <= nodes.size();
       ++steps) {
    const SceneNode& n = nodes[static_cast<std::size_t>(node)];
    if (!n.visible) return false;
    node = n.parent;
  }
  return true;
}

Aabb Model::worldBounds(int node) const {
  Aabb box;
  // An explicit stack keeps deep hierarchies off the call stack. Each entry carries its finished
  // world matrix, so a child needs one multiplication and no walk up.
  std::vector<std::pair<int, glm::mat4>> stack{{node, worldMatrix(node)}};
  while (!stack.empty()) {
    auto [index, world] = stack.back();
    stack.pop_back();
    const SceneNode& n = nodes[static_cast<std::size_t>(index)];
    if (n.geometry >= 0) {
      const Aabb& local = geometries[static_cast<std::size_t>(n.geometry)].localBounds;
      if (n.instanceTransforms.empty()) {
        box.extend(local.transformed(world));
      } else {
        for (const glm::mat4& t : n.instanceTransforms) box.extend(local.transformed(world * t));
      }
    }
    for (int child : n.children) {
      stack.emplace_back(child, world * nodes[static_cast<std::size_t>(child)].transform.local());
    }
  }
  return box;
}

void Model::applyMaterialVariant(int variant) {
  for (SceneNode& node : nodes) {
    if (node.geometry < 0 || static_cast<std::size_t>(node.geometry) >= variants.byGeometry.size())
      continue;
    const PrimitiveVariants& p = variants.byGeometry[static_cast<std::size_t>(node.geometry)];
    // Starting from the file's material keeps a previously applied variant from lingering where
    // this one has no mapping.
    node.material = p.fileMaterial;
    for (const VariantMaterial& m : p.mappings)
      if (m.variant == variant) node.material = m.material;
  }
}

}  // namespace ombrix::engine
