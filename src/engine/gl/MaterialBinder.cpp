#include "engine/gl/MaterialBinder.h"

#include <cmath>

#include "engine/gl/TextureUnit.h"

namespace ombrix::engine::gl {
namespace {

glm::mat3 textureMatrix(const TextureRef& ref) {
  if (!ref.transform) return glm::mat3(1.0f);
  const TextureTransform& t = *ref.transform;
  const float c = std::cos(t.rotation), s = std::sin(t.rotation);
  const glm::mat3 translation(1, 0, 0, 0, 1, 0, t.offset.x, t.offset.y, 1);
  // u' = cos u + sin v, v' = -sin u + cos v: the direction the sample models and the common
  // implementations agree on (the extension's own GLSL listing has it the other way).
  const glm::mat3 rotation(c, -s, 0, s, c, 0, 0, 0, 1);
  const glm::mat3 scale(t.scale.x, 0, 0, 0, t.scale.y, 0, 0, 0, 1);
  return translation * rotation * scale;
}

void bindSlot(const TextureSlotUniforms& slot, TextureUnit unit, const Model& model,
              SceneResources& resources, const TextureRef& ref, ColorSpace space) {
  const GLuint id = ref.present() ? resources.texture(model, ref.texture, space) : 0;
  setUniform(slot.present, id != 0);
  bindTexture(unit, id);
  if (!id) return;
  const std::uint32_t texCoord =
      ref.transform && ref.transform->texCoord ? *ref.transform->texCoord : ref.texCoord;
  setUniform(slot.texCoord, static_cast<int>(texCoord));
  setUniform(slot.transform, textureMatrix(ref));
  setUniform(slot.scale, ref.scale);
}

}  // namespace

void MaterialBinder::bind(const MeshUniforms& u, const Model& model, SceneResources& resources,
                          const Look& look, const GpuGeometry& g) {
  const Material& m = *look.material;
  setUniform(u.baseColorFactor, look.baseColor.value_or(m.baseColorFactor));
  setUniform(u.metallicFactor, m.metallicFactor);
  setUniform(u.roughnessFactor, m.roughnessFactor);
  setUniform(u.emissive, m.emissiveFactor * m.emissiveStrength);
  setUniform(u.alphaMode, static_cast<int>(m.alphaMode));
  setUniform(u.alphaCutoff, m.alphaCutoff);
  // Points and lines have no surface to light: they show their base colour.
  setUniform(u.unlit, m.unlit || !g.surface);
  setUniform(u.hasNormals, g.hasNormals);
  setUniform(u.hasTangents, g.hasTangents);
  bindSlot(u.baseColorSlot, TextureUnit::BaseColor, model, resources, m.baseColorTexture,
           ColorSpace::Srgb);
  bindSlot(u.metallicRoughnessSlot, TextureUnit::MetallicRoughness, model, resources,
           m.metallicRoughnessTexture, ColorSpace::Linear);
  bindSlot(u.normalSlot, TextureUnit::Normal, model, resources, m.normalTexture,
           ColorSpace::Linear);
  bindSlot(u.occlusionSlot, TextureUnit::Occlusion, model, resources, m.occlusionTexture,
           ColorSpace::Linear);
  bindSlot(u.emissiveSlot, TextureUnit::Emissive, model, resources, m.emissiveTexture,
           ColorSpace::Srgb);
  setUniform(u.channel, look.channel ? static_cast<int>(*look.channel) : kShadedChannel);
  setUniform(u.flatColor, look.flatColor);
  setUniform(u.hasColors, g.hasColors);
  bindTexture(TextureUnit::Checker, resources.checker());
  // A double-sided surface shows its back in the diagnostic channels as in shading (with the
  // flipped normal), so a view mode never hides what the shaded model shows.
  if (look.state.backFaceCulling && !m.doubleSided && g.surface)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, look.state.wireframe ? GL_LINE : GL_FILL);
}

}  // namespace ombrix::engine::gl
