/*
 * Turns each visible mesh's local bounding box into world-space line segments, rebuilt and
 * uploaded anew on every draw. The same lines are drawn twice with opposite depth tests, so each
 * fragment is coloured by whether the scene already in the depth buffer hides it. The geometry
 * must therefore be drawn first, with its depth still intact.
 */
#include "engine/gl/BoundsPass.h"

#include "engine/gl/HiddenNodes.h"

namespace ombrix::engine::gl {

BoundsPass::BoundsPass() : vao_(GlVertexArray::create()), vertices_(GlBuffer::create()) {
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  FlatProgram::describeVertices();
  glBindVertexArray(0);
}

void BoundsPass::edges(const Model& model, const std::vector<glm::mat4>& world,
                       const std::vector<int>& hidden, std::vector<glm::vec3>& out) {
  // The caller's vector is reused, so its capacity carries over between frames.
  out.clear();
  for (int n : model.meshes) {
    if (n <= 0 || static_cast<std::size_t>(n) >= model.nodes.size() ||
        static_cast<std::size_t>(n) >= world.size() || isHidden(hidden, n))
      continue;
    const SceneNode& node = model.nodes[static_cast<std::size_t>(n)];
    if (node.geometry < 0 || static_cast<std::size_t>(node.geometry) >= model.geometries.size())
      continue;
    const Aabb& box = model.geometries[static_cast<std::size_t>(node.geometry)].localBounds;
    if (box.empty()) continue;
    glm::vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of i choose max over min for x, y and z: corner 5 (binary 101) is max x,
      // min y, max z.
      const glm::vec3 local((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                            (i & 4) ? box.max.z : box.min.z);
      // Moving the corners themselves keeps the box aligned to the node, so it turns with the
      // mesh.
      corner[i] = glm::vec3(world[static_cast<std::size_t>(n)] * glm::vec4(local, 1));
    }
    // Each pair differs in exactly one bit, so it joins corners that differ along one local axis.
    static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
      for (int k : e) out.push_back(corner[k]);
  }
}

int BoundsPass::draw(const FlatProgram& flat, const Model& model,
                     const std::vector<glm::mat4>& world, const std::vector<int>& hidden) {
  edges(model, world, hidden, points_);
  // Returns before touching any GL state.
  if (points_.empty()) return 0;
  lines_.clear();
  // The white is a filler for the shared vertex layout, since setColor() supplies the colour for
  // both draws. One box gives 24 vertices.
  for (const glm::vec3& p : points_) lines_.insert(lines_.end(), {p.x, p.y, p.z, 1, 1, 1});
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines_.size() * sizeof(float)),
               lines_.data(), GL_STREAM_DRAW);
  const auto count = static_cast<GLsizei>(lines_.size() / FlatProgram::kFloatsPerVertex);
  glDisable(GL_CULL_FACE);
  // With depth writes off, the second draw still compares against the scene and not against the
  // first draw's lines.
  glDepthMask(GL_FALSE);
  // Edges behind the geometry first, in the dark colour; then those in front of it in white.
  glDepthFunc(GL_GREATER);
  flat.setColor(glm::vec3(0.1f));
  glDrawArrays(GL_LINES, 0, count);
  glDepthFunc(GL_LEQUAL);
  flat.setColor(glm::vec3(1.0f));
  glDrawArrays(GL_LINES, 0, count);
  // Depth writes are restored, but culling stays off and the depth test stays at GL_LEQUAL for
  // whatever is drawn next.
  glDepthMask(GL_TRUE);
  return 2;
}

}  // namespace ombrix::engine::gl
