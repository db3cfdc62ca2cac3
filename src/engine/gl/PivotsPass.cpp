/*
 * Builds three coloured axis lines per node and draws them all in one call with depth testing off.
 * markers() takes origins and axes from the world matrices and writes interleaved position and
 * colour floats, which draw() uploads as they are.
 */
#include "engine/gl/PivotsPass.h"

#include <cmath>

#include "engine/gl/HiddenNodes.h"

namespace ombrix::engine::gl {

PivotsPass::PivotsPass() : vao_(GlVertexArray::create()), vertices_(GlBuffer::create()) {
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  FlatProgram::describeVertices();
  glBindVertexArray(0);
}

void PivotsPass::markers(const Model& model, const std::vector<glm::mat4>& world,
                         std::vector<float>& out, const std::vector<int>& hidden) {
  out.clear();
  static const glm::vec3 kColors[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (std::size_t n = 1; n < model.nodes.size() && n < world.size(); ++n) {
    if (isHidden(hidden, static_cast<int>(n))) continue;
    const glm::mat4& m = world[n];
    const glm::vec3 origin(m[3]);
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) continue;
    for (int axis = 0; axis < 3; ++axis) {
      // Columns 0 to 2 of the matrix are the node's axes and column 3 is its origin. Normalising
      // removes the scale: (0, 5, 0) becomes (0, 1, 0), so each line is 2 * kArm = 0.16 long.
      glm::vec3 dir(m[axis]);
      const float len = glm::length(dir);
      // A node scaled to nothing along an axis still shows where it is, along the world's axis.
      if (!(len > 1e-12f) || !std::isfinite(len)) {
        dir = glm::vec3(0);
        dir[axis] = 1;
      } else {
        dir /= len;
      }
      const glm::vec3 a = origin - dir * kArm, b = origin + dir * kArm;
      const glm::vec3& c = kColors[axis];
      out.insert(out.end(), {a.x, a.y, a.z, c.r, c.g, c.b, b.x, b.y, b.z, c.r, c.g, c.b});
    }
  }
}

int PivotsPass::draw(const FlatProgram& flat, const Model& model,
                     const std::vector<glm::mat4>& world, const std::vector<int>& hidden) {
  markers(model, world, data_, hidden);
  if (data_.empty()) return 0;
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(),
               GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  // No single colour is set, because the vertices carry their own.
  flat.setColor(std::nullopt);
  // A node adds 3 lines of 2 vertices with 6 floats each, so 36 floats count as 6 vertices.
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(data_.size() / FlatProgram::kFloatsPerVertex));
  glEnable(GL_DEPTH_TEST);
  return 1;
}

}  // namespace ombrix::engine::gl
