/*
 * Draws position-and-colour vertices with one small shader: build looks up the uniforms once, and
 * begin has to come before setColor, which writes uniforms without putting the program in use
 * itself.
 */
#include "engine/gl/FlatProgram.h"

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

Result<FlatProgram> FlatProgram::build() {
  auto built = ShaderProgram::build("flat", shaders::flatVertex(), shaders::flatFragment());
  if (!built) return Error{built.error()};
  FlatProgram f;
  f.program = std::move(*built);
  f.viewProjection = f.program.location("u_viewProjection");
  f.useColor = f.program.location("u_useColor");
  f.color = f.program.location("u_color");
  return f;
}

void FlatProgram::describeVertices() {
  constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  // Colour starts 12 bytes into each 24-byte vertex, right behind the position.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
}

void FlatProgram::begin(const glm::mat4& vp) const {
  program.use();
  setUniform(viewProjection, vp);
}

void FlatProgram::setColor(const std::optional<glm::vec3>& c) const {
  setUniform(useColor, c.has_value());
  // Without a colour u_color keeps its old value; only the switch is cleared.
  if (c) setUniform(color, *c);
}

}  // namespace ombrix::engine::gl
