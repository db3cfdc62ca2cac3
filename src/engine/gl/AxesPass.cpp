/*
 * Builds three coloured arrows on the CPU as one triangle list, uploads it once in the constructor
 * and afterwards only draws it. Each arrow is modelled along +Y and its points are then moved onto
 * the real axis. draw() clears depth, so passes that test against the model's depth have to run
 * before it.
 */
#include "engine/gl/AxesPass.h"

#include <cmath>

namespace ombrix::engine::gl {

std::vector<float> AxesPass::arrows() {
  constexpr int kSegments = 96;
  std::vector<float> out;
  const glm::vec3 colours[3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
  for (int axis = 0; axis < 3; ++axis) {
    // Arrow along +Y, then turned onto its axis.
    auto place = [&](glm::vec3 p) {
      // The tip (0, 2.7, 0) becomes (2.7, 0, 0).
      if (axis == 0) return glm::vec3(p.y, -p.x, p.z);
      // Swapping y and z is a mirroring, not a rotation, so the blue arrow's triangles wind the
      // other way; draw() turns culling off, so that does not matter.
      if (axis == 2) return glm::vec3(p.x, p.z, p.y);
      return p;
    };
    auto vertex = [&](glm::vec3 p) {
      const glm::vec3 q = place(p);
      out.insert(out.end(), {q.x, q.y, q.z, colours[axis].r, colours[axis].g, colours[axis].b});
    };
    auto ring = [&](float radius, float y, int i) {
      // At i = 96 the angle is a full turn, which closes the ring on its first point.
      const float a = 2 * 3.14159265f * static_cast<float>(i) / kSegments;
      return glm::vec3(radius * std::cos(a), y, radius * std::sin(a));
    };
    // Each segment adds 6 + 3 + 3 + 3 = 15 vertices, so three axes of 96 segments make 4320.
    for (int i = 0; i < kSegments; ++i) {
      // Shaft side and its bottom cap.
      const glm::vec3 a0 = ring(0.02f, 0, i), a1 = ring(0.02f, 0, i + 1);
      const glm::vec3 b0 = ring(0.02f, 2.2f, i), b1 = ring(0.02f, 2.2f, i + 1);
      for (const glm::vec3& p : {a0, b0, a1, a1, b0, b1}) vertex(p);
      for (const glm::vec3& p : {glm::vec3(0), a1, a0}) vertex(p);
      // Cone side and base.
      const glm::vec3 c0 = ring(0.15f, 2.1f, i), c1 = ring(0.15f, 2.1f, i + 1);
      for (const glm::vec3& p : {c0, glm::vec3(0, 2.7f, 0), c1}) vertex(p);
      for (const glm::vec3& p : {glm::vec3(0, 2.1f, 0), c1, c0}) vertex(p);
    }
  }
  return out;
}

AxesPass::AxesPass() : vao_(GlVertexArray::create()), vertices_(GlBuffer::create()) {
  const std::vector<float> data = arrows();
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  FlatProgram::describeVertices();
  glBindVertexArray(0);
  // Correct only while kFloatsPerVertex equals the six floats that arrows() writes per vertex.
  vertexCount_ = static_cast<GLsizei>(data.size() / FlatProgram::kFloatsPerVertex);
}

void AxesPass::draw(const FlatProgram& flat) const {
  // OpenGL clears depth only while depth writes are enabled, so the depth mask must be on here.
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  flat.setColor(std::nullopt);
  glBindVertexArray(vao_.id());
  glDrawArrays(GL_TRIANGLES, 0, vertexCount_);
}

}  // namespace ombrix::engine::gl
