#include "engine/gl/MeshProgram.h"

#include <string>

#include "engine/gl/TextureUnit.h"

namespace ombrix::engine::gl {
namespace {

TextureSlotUniforms slot(const ShaderProgram& p, const std::string& name) {
  return {p.location((name + ".present").c_str()), p.location((name + ".texCoord").c_str()),
          p.location((name + ".transform").c_str()), p.location((name + ".scale").c_str())};
}

}  // namespace

Result<MeshProgram> MeshProgram::build() {
  auto built = ShaderProgram::build("mesh", shaders::meshVertex(), shaders::meshFragment());
  if (!built) return Error{built.error()};
  MeshProgram m;
  m.program = std::move(*built);
  const ShaderProgram& p = m.program;
  MeshUniforms& u = m.u;
  u.viewProjection = p.location("u_viewProjection");
  u.cameraPosition = p.location("u_cameraPosition");
  u.frameHandedness = p.location("u_frameHandedness");
  u.lightCeiling = p.location("u_lightCeiling");
  u.drawHandedness = p.location("u_drawHandedness");
  u.hemiDirection = p.location("u_hemiDirection");
  u.hemiSky = p.location("u_hemiSky");
  u.hemiGround = p.location("u_hemiGround");
  u.hemiSpecular = p.location("u_hemiSpecular");
  u.lightCount = p.location("u_lightCount");
  for (int i = 0; i < shaders::kMaxDirectionalLights; ++i) {
    const std::string index = "[" + std::to_string(i) + "]";
    const auto at = static_cast<std::size_t>(i);
    u.lightDirection[at] = p.location(("u_lightDirection" + index).c_str());
    u.lightColor[at] = p.location(("u_lightColor" + index).c_str());
    u.lightSpecular[at] = p.location(("u_lightSpecular" + index).c_str());
  }
  u.environmentOn = p.location("u_environmentOn");
  u.environmentRotation = p.location("u_environmentRotation");
  u.environmentIntensity = p.location("u_environmentIntensity");
  u.environmentMaxLod = p.location("u_environmentMaxLod");
  u.channel = p.location("u_channel");
  u.flatColor = p.location("u_flatColor");
  u.hasColors = p.location("u_hasColors");
  u.normalToGltf = p.location("u_normalToGltf");
  u.baseColorFactor = p.location("u_baseColorFactor");
  u.metallicFactor = p.location("u_metallicFactor");
  u.roughnessFactor = p.location("u_roughnessFactor");
  u.emissive = p.location("u_emissive");
  u.alphaMode = p.location("u_alphaMode");
  u.alphaCutoff = p.location("u_alphaCutoff");
  u.unlit = p.location("u_unlit");
  u.hasNormals = p.location("u_hasNormals");
  u.hasTangents = p.location("u_hasTangents");
  u.baseColorSlot = slot(p, "u_baseColorSlot");
  u.metallicRoughnessSlot = slot(p, "u_metallicRoughnessSlot");
  u.normalSlot = slot(p, "u_normalSlot");
  u.occlusionSlot = slot(p, "u_occlusionSlot");
  u.emissiveSlot = slot(p, "u_emissiveSlot");
  u.skinned = p.location("u_skinned");
  u.twoInfluenceSets = p.location("u_twoInfluenceSets");
  u.morphTargetCount = p.location("u_morphTargetCount");
  u.vertexCount = p.location("u_vertexCount");
  u.morphNormals = p.location("u_morphNormals");
  u.morphTangents = p.location("u_morphTangents");

  const std::pair<const char*, TextureUnit> samplers[] = {
      {"u_baseColorTexture", TextureUnit::BaseColor},
      {"u_metallicRoughnessTexture", TextureUnit::MetallicRoughness},
      {"u_normalTexture", TextureUnit::Normal},
      {"u_occlusionTexture", TextureUnit::Occlusion},
      {"u_emissiveTexture", TextureUnit::Emissive},
      {"u_jointMatrices", TextureUnit::JointMatrices},
      {"u_morphTargets", TextureUnit::MorphTargets},
      {"u_morphWeights", TextureUnit::MorphWeights},
      {"u_checkerTexture", TextureUnit::Checker},
      {"u_environmentIrradiance", TextureUnit::EnvironmentIrradiance},
      {"u_environmentSpecular", TextureUnit::EnvironmentSpecular},
      {"u_brdfTable", TextureUnit::BrdfTable},
  };
  for (const auto& [name, unit] : samplers) p.bindSampler(name, unitIndex(unit));
  glUseProgram(0);
  return m;
}

}  // namespace ombrix::engine::gl
