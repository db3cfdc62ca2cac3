/*
 * Draws an environment cube with a single three-vertex call. create builds the program, looks up
 * its uniforms and ties the sampler to unit 0, the unit draw binds the cube to; draw ignores
 * depth, so it has to run before the scene's geometry.
 */
#include "engine/gl/SkyPass.h"

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

Result<SkyPass> SkyPass::create() {
  auto program =
      ShaderProgram::build("skybox", shaders::presentVertex(), shaders::skyboxFragment());
  if (!program) return Error{program.error()};
  SkyPass pass;
  pass.program_ = std::move(*program);
  pass.inverseViewProjection_ = pass.program_.location("u_inverseViewProjection");
  pass.rotation_ = pass.program_.location("u_rotation");
  pass.lod_ = pass.program_.location("u_lod");
  pass.program_.bindSampler("u_sky", 0);
  glUseProgram(0);
  // Nothing is attached to it here, but a core profile context refuses to draw without a vertex
  // array bound.
  pass.vao_ = GlVertexArray::create();
  return pass;
}

void SkyPass::draw(const EnvironmentLight& light, const glm::mat4& viewProjection,
                   const glm::mat3& rotation) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  program_.use();
  setUniform(inverseViewProjection_, glm::inverse(viewProjection));
  setUniform(rotation_, rotation);
  // A touch softer than the source: the sky is context, not the subject.
  setUniform(lod_, 0.5f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, light.source.id());
  glBindVertexArray(vao_.id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  // Only the depth state is switched back on: culling stays off, and fill mode and seamless cube
  // filtering stay set for the passes that follow.
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace ombrix::engine::gl
