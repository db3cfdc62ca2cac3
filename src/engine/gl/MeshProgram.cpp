/*
 * Builds one variant of the mesh program for a set of material layers and gathers what is needed
 * to drive it. build() compiles the shared shader sources with the set's defines, looks up the
 * uniform locations, then settles which texture unit each sampler reads. Later draws write through
 * the stored locations and bind textures by sampler, with bindTexture() finding the unit. Samplers
 * below kFirstLayerUnit have the same unit in all variants, while the layers' samplers can sit on
 * different units from one variant to the next.
 */
#include "engine/gl/MeshProgram.h"

#include <algorithm>
#include <string>

#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/TextureUnit.h"

namespace ombrix::engine::gl {
namespace {

// GLSL gives each member of a struct uniform its own location, looked up by its dotted name, so a
// slot named u_normalSlot yields u_normalSlot.present and three more. The order here has to match
// the fields of TextureSlotUniforms.
TextureSlotUniforms slot(const ShaderProgram& p, const std::string& name) {
  return {p.location((name + ".present").c_str()), p.location((name + ".texCoord").c_str()),
          p.location((name + ".transform").c_str()), p.location((name + ".scale").c_str())};
}

}  // namespace

// Needs a current OpenGL context. On failure the error is handed back and nothing is kept;
// MeshPass then falls back to the plain program. The number in the name is the whole feature set
// in decimal, map bits included: sheen with its colour map is "mesh (layers 8196)".
Result<MeshProgram> MeshProgram::build(unsigned features) {
  const std::string defines = featureDefines(features);
  const std::string name = features ? "mesh (layers " + std::to_string(features) + ")" : "mesh";
  auto built = ShaderProgram::build(name, withDefines(shaders::meshVertex(), defines),
                                    withDefines(shaders::meshFragment(), defines));
  if (!built) return Error{built.error()};
  MeshProgram m;
  m.features = features;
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
  // Array elements are looked up one by one, as in u_lightKind[0]. MeshPass caps its light count
  // with the same constant, so it does not index past the locations stored here.
  for (int i = 0; i < shaders::kMaxDirectionalLights; ++i) {
    const std::string index = "[" + std::to_string(i) + "]";
    const auto at = static_cast<std::size_t>(i);
    u.lightDirection[at] = p.location(("u_lightDirection" + index).c_str());
    u.lightColor[at] = p.location(("u_lightColor" + index).c_str());
    u.lightSpecular[at] = p.location(("u_lightSpecular" + index).c_str());
    u.lightKind[at] = p.location(("u_lightKind" + index).c_str());
    u.lightPosition[at] = p.location(("u_lightPosition" + index).c_str());
    u.lightRange[at] = p.location(("u_lightRange" + index).c_str());
    u.lightCone[at] = p.location(("u_lightCone" + index).c_str());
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
  // Uniforms of the optional layers start here. A uniform the linked program does not have gets
  // location -1, which OpenGL's uniform calls ignore, so the same lookups serve every variant.
  u.ior = p.location("u_ior");
  u.specularFactor = p.location("u_specularFactor");
  u.specularColorFactor = p.location("u_specularColorFactor");
  u.specularSlot = slot(p, "u_specularSlot");
  u.specularColorSlot = slot(p, "u_specularColorSlot");
  u.clearcoatFactor = p.location("u_clearcoatFactor");
  u.clearcoatRoughnessFactor = p.location("u_clearcoatRoughnessFactor");
  u.clearcoatSlot = slot(p, "u_clearcoatSlot");
  u.clearcoatRoughnessSlot = slot(p, "u_clearcoatRoughnessSlot");
  u.clearcoatNormalSlot = slot(p, "u_clearcoatNormalSlot");
  u.sheenColorFactor = p.location("u_sheenColorFactor");
  u.sheenRoughnessFactor = p.location("u_sheenRoughnessFactor");
  u.sheenColorSlot = slot(p, "u_sheenColorSlot");
  u.sheenRoughnessSlot = slot(p, "u_sheenRoughnessSlot");
  u.transmissionFactor = p.location("u_transmissionFactor");
  u.transmissionSlot = slot(p, "u_transmissionSlot");
  u.thicknessFactor = p.location("u_thicknessFactor");
  u.thicknessSlot = slot(p, "u_thicknessSlot");
  u.attenuationDistance = p.location("u_attenuationDistance");
  u.attenuationColor = p.location("u_attenuationColor");
  u.dispersion = p.location("u_dispersion");
  u.backdropMaxLod = p.location("u_backdropMaxLod");
  // MeshPass::draw sets this one only for programs whose features include transmission, whereas
  // u_backdropMaxLod goes to every program with the frame's uniforms.
  u.worldPerFileUnit = p.location("u_worldPerFileUnit");
  u.iridescenceFactor = p.location("u_iridescenceFactor");
  u.iridescenceIor = p.location("u_iridescenceIor");
  u.iridescenceThicknessMinimum = p.location("u_iridescenceThicknessMinimum");
  u.iridescenceThicknessMaximum = p.location("u_iridescenceThicknessMaximum");
  u.iridescenceSlot = slot(p, "u_iridescenceSlot");
  u.iridescenceThicknessSlot = slot(p, "u_iridescenceThicknessSlot");
  u.anisotropyStrength = p.location("u_anisotropyStrength");
  u.anisotropyRotation = p.location("u_anisotropyRotation");
  u.anisotropySlot = slot(p, "u_anisotropySlot");
  u.specularGlossinessFactor = p.location("u_specularGlossinessFactor");
  u.diffuseTransmissionFactor = p.location("u_diffuseTransmissionFactor");
  u.diffuseTransmissionColorFactor = p.location("u_diffuseTransmissionColorFactor");
  u.diffuseTransmissionSlot = slot(p, "u_diffuseTransmissionSlot");
  u.diffuseTransmissionColorSlot = slot(p, "u_diffuseTransmissionColorSlot");
  u.skinned = p.location("u_skinned");
  u.twoInfluenceSets = p.location("u_twoInfluenceSets");
  u.morphTargetCount = p.location("u_morphTargetCount");
  u.vertexCount = p.location("u_vertexCount");
  u.morphNormals = p.location("u_morphNormals");
  u.morphTangents = p.location("u_morphTangents");

  // A sampler added to the shaders needs a row here: without one it would keep GLSL's default of
  // unit 0 and read whatever is bound there. Among the layers' samplers, the order of the rows is
  // the order in which units are handed out.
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
      {"u_specularTexture", TextureUnit::Specular},
      {"u_specularColorTexture", TextureUnit::SpecularColor},
      {"u_clearcoatTexture", TextureUnit::Clearcoat},
      {"u_clearcoatRoughnessTexture", TextureUnit::ClearcoatRoughness},
      {"u_clearcoatNormalTexture", TextureUnit::ClearcoatNormal},
      {"u_sheenColorTexture", TextureUnit::SheenColor},
      {"u_sheenRoughnessTexture", TextureUnit::SheenRoughness},
      {"u_sheenAlbedo", TextureUnit::SheenAlbedo},
      {"u_transmissionTexture", TextureUnit::Transmission},
      {"u_thicknessTexture", TextureUnit::Thickness},
      {"u_transmissionBackdrop", TextureUnit::TransmissionBackdrop},
      {"u_iridescenceTexture", TextureUnit::Iridescence},
      {"u_iridescenceThicknessTexture", TextureUnit::IridescenceThickness},
      {"u_anisotropyTexture", TextureUnit::Anisotropy},
      {"u_diffuseTransmissionTexture", TextureUnit::DiffuseTransmission},
      {"u_diffuseTransmissionColorTexture", TextureUnit::DiffuseTransmissionColor},
  };
  // The samplers every program has keep their own units; the layers' take the next free ones,
  // so a program's units are as many as its samplers.
  GLint next = unitIndex(kFirstLayerUnit);
  // Example: a program whose only layer samplers are u_sheenColorTexture and u_sheenAlbedo gives
  // them the first two layer units, in that order; the other layer samplers get -1 and use up no
  // unit. A sampler counts as present only if its location is found in the linked program.
  for (const auto& [name, sampler] : samplers) {
    GLint& unit = m.units[static_cast<std::size_t>(sampler)];
    if (sampler < kFirstLayerUnit)
      unit = unitIndex(sampler);
    else
      unit = p.location(name) >= 0 ? next++ : -1;
    if (unit >= 0) p.bindSampler(name, unit);
  }
  // Ends with no program in use. A build can happen between two draws of a frame, so
  // MeshPass::draw puts the entry it gets in use before it sets uniforms.
  glUseProgram(0);
  return m;
}

// A sampler without a unit in this program is skipped, so callers can offer a layer's texture to
// any variant. Only 2D textures go through here, as the target is fixed; the environment's cubes
// are bound by MeshPass. The active texture unit is left changed.
void MeshProgram::bindTexture(TextureUnit sampler, GLuint texture) const {
  const GLint at = unit(sampler);
  if (at < 0) return;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(at));
  glBindTexture(GL_TEXTURE_2D, texture);
}

// Gives the highest unit plus one, so gaps count too: units 0, 3 and -1 give 4. With no unit
// assigned the result is 0.
int MeshProgram::unitsUsed() const {
  GLint highest = -1;
  for (GLint at : units) highest = std::max(highest, at);
  return highest + 1;
}

}  // namespace ombrix::engine::gl
