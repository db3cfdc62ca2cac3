/*
 * Draws the ground grid as two triangles whose pattern comes from a shader. Creation builds the
 * program, looks up its uniforms once and stores a unit square in a vertex array; each draw then
 * only sets uniforms and issues the call. Drawing changes the polygon mode, culling, program and
 * vertex array bindings and does not restore them, so whatever is drawn next must set its own.
 */
#include "engine/gl/GridPass.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

Result<GridPass> GridPass::create() {
  auto built = ShaderProgram::build("grid", shaders::gridVertex(), shaders::gridFragment());
  if (!built) return Error{built.error()};
  GridPass g;
  g.program_ = std::move(*built);
  const ShaderProgram& p = g.program_;
  // A uniform the linker removed has location -1, which GL ignores when it is set.
  g.u_.viewProjection = p.location("u_viewProjection");
  g.u_.model = p.location("u_model");
  g.u_.mainColor = p.location("u_mainColor");
  g.u_.lineColor = p.location("u_lineColor");
  g.u_.gridRatio = p.location("u_gridRatio");
  g.u_.majorUnitFrequency = p.location("u_majorUnitFrequency");
  g.u_.minorUnitVisibility = p.location("u_minorUnitVisibility");
  g.u_.opacity = p.location("u_opacity");
  g.u_.offset = p.location("u_gridOffset");

  // A unit square, scaled by the grid's size when drawn.
  const float quad[] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f,  0, 0.5f,
                        -0.5f, 0, -0.5f, 0.5f, 0, 0.5f,  -0.5f, 0, 0.5f};
  g.vao_ = GlVertexArray::create();
  glBindVertexArray(g.vao_.id());
  g.vertices_ = GlBuffer::create();
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  // Location 0 has to be the position input of the grid's vertex shader.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  return g;
}

void GridPass::draw(const glm::mat4& viewProjection, const GridSettings& grid) const {
  // Polygon mode is context state, and a wireframe mesh drawn earlier may have left it at GL_LINE.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  program_.use();
  setUniform(u_.viewProjection, viewProjection);
  // Only x and z are scaled, as the square lies on y = 0: a size of 50 puts the corners at -25 and
  // 25.
  setUniform(u_.model, glm::scale(glm::mat4(1.0f), glm::vec3(grid.size, 1.0f, grid.size)));
  setUniform(u_.mainColor, grid.mainColor);
  setUniform(u_.lineColor, grid.lineColor);
  setUniform(u_.gridRatio, grid.gridRatio);
  setUniform(u_.majorUnitFrequency, grid.majorUnitFrequency);
  setUniform(u_.minorUnitVisibility, grid.minorUnitVisibility);
  setUniform(u_.opacity, grid.opacity);
  setUniform(u_.offset, grid.offset);
  glDisable(GL_CULL_FACE);  // seen from below too
  glBindVertexArray(vao_.id());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace ombrix::engine::gl
