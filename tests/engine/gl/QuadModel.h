// Horizontal squares added to a model under its root, for the pixel tests and the frame
// benchmarks that need a flat surface of a given material.
#pragma once

#include <string>
#include <utility>

#include "engine/Scene.h"

namespace ombrix::engine::gl::rendertest {

// A square of half size `half` at height y, facing +Y, as a child of node 0.
inline void addQuad(Model& m, float y, float half, const Material& material) {
  Geometry g;
  g.positions = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
  g.normals.assign(4, {0, 1, 0});
  g.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  g.indexed = true;
  g.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise from above in glTF's right-handed space
  for (auto& p : g.positions) g.localBounds.extend(p);
  m.geometries.push_back(std::move(g));
  m.materials.push_back(material);
  SceneNode node;
  node.name = "quad" + std::to_string(m.geometries.size());
  node.kind = NodeKind::Mesh;
  node.parent = 0;
  node.geometry = static_cast<int>(m.geometries.size()) - 1;
  node.material = static_cast<int>(m.materials.size()) - 1;
  m.nodes[0].children.push_back(static_cast<int>(m.nodes.size()));
  m.meshes.push_back(static_cast<int>(m.nodes.size()));
  m.nodes.push_back(node);
}

}  // namespace ombrix::engine::gl::rendertest
