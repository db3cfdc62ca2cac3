#include "engine/gl/MeshPass.h"

#include <algorithm>

#include "engine/gl/MaterialBinder.h"
#include "engine/gl/Shaders.h"
#include "engine/gl/TextureUnit.h"

namespace ombrix::engine::gl {
namespace {

using namespace shaders;

// Per instance: the model matrix.
constexpr GLsizei kInstanceStride = 16 * sizeof(float);

}  // namespace

Result<MeshPass> MeshPass::create() {
  auto program = MeshProgram::build();
  if (!program) return Error{program.error()};
  return MeshPass(std::move(*program));
}

void MeshPass::begin(const glm::mat4& viewProjection, const glm::vec3& cameraPosition,
                     const SceneLighting& lighting, const MeshEnvironment& environment,
                     float lightCeiling) {
  const MeshUniforms& u = program_.u;
  program_.use();
  setUniform(u.viewProjection, viewProjection);
  setUniform(u.cameraPosition, cameraPosition);
  // A projective map's Jacobian has the sign of its matrix's determinant wherever w > 0.
  frameHandedness_ = glm::determinant(viewProjection) < 0 ? -1.0f : 1.0f;
  setUniform(u.frameHandedness, frameHandedness_);
  setUniform(u.lightCeiling, lightCeiling);
  setUniform(u.hemiDirection, lighting.hemi.direction);
  setUniform(u.hemiSky, lighting.hemi.diffuse * lighting.hemi.intensity);
  setUniform(u.hemiGround, lighting.hemi.groundColor * lighting.hemi.intensity);
  setUniform(u.hemiSpecular, lighting.hemi.specular * lighting.hemi.intensity);
  const int lights =
      std::min<int>(static_cast<int>(lighting.directional.size()), kMaxDirectionalLights);
  setUniform(u.lightCount, lights);
  for (int i = 0; i < lights; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const DirectionalLight& l = lighting.directional[at];
    setUniform(u.lightDirection[at], l.direction);
    setUniform(u.lightColor[at], l.diffuse * l.intensity);
    setUniform(u.lightSpecular[at], l.specular * l.intensity);
  }
  const EnvironmentLight* env = environment.light;
  setUniform(u.environmentOn, env != nullptr);
  if (env) {
    setUniform(u.environmentRotation, environment.rotation);
    setUniform(u.environmentIntensity, environment.intensity);
    setUniform(u.environmentMaxLod, static_cast<float>(env->specularLevels - 1));
  }
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unitIndex(TextureUnit::EnvironmentIrradiance)));
  glBindTexture(GL_TEXTURE_CUBE_MAP, env ? env->irradiance.id() : 0);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unitIndex(TextureUnit::EnvironmentSpecular)));
  glBindTexture(GL_TEXTURE_CUBE_MAP, env ? env->specular.id() : 0);
  bindTexture(TextureUnit::BrdfTable, env ? environment.brdfTable : 0);
}

void MeshPass::beginSkeletonLayer() {
  const MeshUniforms& u = program_.u;
  program_.use();
  setUniform(u.hemiDirection, glm::vec3(0, 1, 0));
  setUniform(u.hemiSky, glm::vec3(0.7f));
  setUniform(u.hemiGround, glm::vec3(0.5f * 0.7f));
  setUniform(u.hemiSpecular, glm::vec3(0));
  setUniform(u.lightCount, 0);
  setUniform(u.environmentOn, false);
}

void MeshPass::draw(const MeshFrame& frame, const DrawList& list, const DrawItem& item) {
  const GpuGeometry& g = *frame.resources.geometry(item.geometry);
  glBindVertexArray(g.vao.id());
  // Attributes a geometry lacks read these constants.
  if (!g.hasColors) glVertexAttrib4f(kColor, 1, 1, 1, 1);
  if (!g.hasNormals) glVertexAttrib3f(kNormal, 0, 0, 1);
  if (!g.tangents) glVertexAttrib4f(kTangent, 0, 0, 0, 1);
  if (!g.uv0) glVertexAttrib2f(kUv0, 0, 0);
  if (!g.uv1) glVertexAttrib2f(kUv1, 0, 0);
  glBindBuffer(GL_ARRAY_BUFFER, list.instanceBuffer());
  const auto base = static_cast<std::uintptr_t>(item.firstInstance) * kInstanceStride;
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kModelMatrix + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
  const Look look = frame.looks.lookOf(frame.model, item.node, item.material);
  MaterialBinder::bind(program_.u, frame.model, frame.resources, look, g);
  if (look.channel == DiagnosticChannel::Normals && !frame.world.empty())
    setUniform(program_.u.normalToGltf, glm::mat3(glm::inverse(glm::mat3(frame.world[0]))));
  deformation_.bind(program_.u, frame.model, frame.resources, frame.world, item.node, g);
  setDrawHandedness(item.mirrored);
  const auto count = static_cast<GLsizei>(item.worlds.size());
  if (g.indexed)
    glDrawElementsInstanced(g.mode, g.count, GL_UNSIGNED_INT, nullptr, count);
  else
    glDrawArraysInstanced(g.mode, 0, g.count, count);
}

void MeshPass::drawWire(const MeshFrame& frame, const DrawList& list, const DrawItem& item,
                        const glm::vec3& color) {
  const GpuGeometry& g = *frame.resources.geometry(item.geometry);
  glBindVertexArray(g.vao.id());
  if (!g.hasColors) glVertexAttrib4f(kColor, 1, 1, 1, 1);
  if (!g.hasNormals) glVertexAttrib3f(kNormal, 0, 0, 1);
  if (!g.tangents) glVertexAttrib4f(kTangent, 0, 0, 0, 1);
  if (!g.uv0) glVertexAttrib2f(kUv0, 0, 0);
  if (!g.uv1) glVertexAttrib2f(kUv1, 0, 0);
  glBindBuffer(GL_ARRAY_BUFFER, list.instanceBuffer());
  const auto base = static_cast<std::uintptr_t>(item.firstInstance) * kInstanceStride;
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kModelMatrix + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
  Look look = frame.looks.lookOf(frame.model, item.node, item.material);
  look.channel = DiagnosticChannel::Flat;
  look.flatColor = color;
  look.state.wireframe = true;
  MaterialBinder::bind(program_.u, frame.model, frame.resources, look, g);
  deformation_.bind(program_.u, frame.model, frame.resources, frame.world, item.node, g);
  setDrawHandedness(item.mirrored);
  const auto count = static_cast<GLsizei>(item.worlds.size());
  if (g.indexed)
    glDrawElementsInstanced(g.mode, g.count, GL_UNSIGNED_INT, nullptr, count);
  else
    glDrawArraysInstanced(g.mode, 0, g.count, count);
}

void MeshPass::drawSkeleton(const MeshFrame& frame, const GpuGeometry& g, int skin,
                            const glm::vec3& color) {
  glBindVertexArray(g.vao.id());
  const glm::mat4 identity(1.0f);
  for (GLuint c = 0; c < 4; ++c) glVertexAttrib4fv(kModelMatrix + c, &identity[c][0]);
  glVertexAttrib4f(kColor, 1, 1, 1, 1);
  MaterialState twoSided;
  twoSided.backFaceCulling = false;
  MaterialBinder::bind(program_.u, frame.model, frame.resources,
                       AppearanceTable::defaultLook(color, twoSided), g);
  deformation_.bindSkin(program_.u, frame.model, frame.resources, frame.world, skin);
  // Skeleton displays are built in the model's glTF space and carried by joints under the root's
  // mirror.
  setDrawHandedness(true);
  glDrawArrays(GL_TRIANGLES, 0, g.count);
}

void MeshPass::setDrawHandedness(bool mirrored) {
  const float draw = mirrored ? -1.0f : 1.0f;
  setUniform(program_.u.drawHandedness, draw);
  // glTF winds front faces counter-clockwise seen from outside in its right-handed space; on
  // screen they stay counter-clockwise when exactly one of the draw and the frame mirrors (a
  // right-handed camera's projection counts as one mirror).
  glFrontFace(draw * frameHandedness_ < 0 ? GL_CCW : GL_CW);
}

}  // namespace ombrix::engine::gl
