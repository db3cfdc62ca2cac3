/*
 * Translates a material and the way it is to be looked at into uniforms, texture bindings and
 * raster state for one draw. The caller first asks which features the look needs, gets a program
 * built with them or with fewer, puts it in use and then binds. Binding sets the optional layers
 * that the program has, then the base factors and maps, then the diagnostic channel, culling and
 * polygon mode. All maps except the checker go through one slot helper, which copes with absent
 * textures. Uniforms and GL state outlast a draw, so values that could carry over from the
 * previous material are written each time.
 */
#include "engine/gl/MaterialBinder.h"

#include <cmath>

#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/TextureUnit.h"

namespace ombrix::engine::gl {
namespace {

// Scales first, then rotates, then moves. With scale (2, 2), a rotation of 90 degrees and offset
// (0.5, 0.5), the coordinate (0.25, 0.5) becomes (0.5, 1), then (1, -0.5), then (1.5, 0).
glm::mat3 textureMatrix(const TextureRef& ref) {
  if (!ref.transform) return glm::mat3(1.0f);
  const TextureTransform& t = *ref.transform;
  const float c = std::cos(t.rotation), s = std::sin(t.rotation);
  // glm takes its values column by column, so the offset sits in the third column and the rotation
  // below reads as transposed.
  const glm::mat3 translation(1, 0, 0, 0, 1, 0, t.offset.x, t.offset.y, 1);
  // u' = cos u + sin v, v' = -sin u + cos v: the direction the sample models and the common
  // implementations agree on (the extension's own GLSL listing has it the other way).
  const glm::mat3 rotation(c, -s, 0, s, c, 0, 0, 0, 1);
  const glm::mat3 scale(t.scale.x, 0, 0, 0, t.scale.y, 0, 0, 0, 1);
  return translation * rotation * scale;
}

// A slot whose sampler `program` leaves out (a map it was built without) reads as absent.
void bindSlot(const MeshProgram& program, const TextureSlotUniforms& slot, TextureUnit sampler,
              const Model& model, SceneResources& resources, const TextureRef& ref,
              ColorSpace space) {
  // A negative unit means that the program has no such sampler, so the texture is not even
  // requested.
  const bool has = program.unit(sampler) >= 0;
  const GLuint id = has && ref.present() ? resources.texture(model, ref.texture, space) : 0;
  // Written for absent maps too, because the program still holds the flag from its previous draw.
  setUniform(slot.present, id != 0);
  program.bindTexture(sampler, id);
  // The remaining uniforms only describe a map, so without one they keep their old values.
  if (!id) return;
  // A texture transform may name its own UV set, which wins over the reference's: with 0 in the
  // reference and 1 in the transform, set 1 is used.
  const std::uint32_t texCoord =
      ref.transform && ref.transform->texCoord ? *ref.transform->texCoord : ref.texCoord;
  setUniform(slot.texCoord, static_cast<int>(texCoord));
  setUniform(slot.transform, textureMatrix(ref));
  setUniform(slot.scale, ref.scale);
}

// The program's features must come from this same material, possibly reduced. Most blocks below
// dereference the layer's optional without a test, relying on materialFeatures setting the bit
// only when the layer is there.
void bindLayers(const MeshProgram& program, const Model& model, SceneResources& resources,
                const Material& m) {
  const MeshUniforms& u = program.u;
  const unsigned features = program.features;
  // Maps that hold colours are requested as sRGB so that sampling decodes them; maps that hold
  // factors, thicknesses or directions are requested as linear, since decoding would change their
  // values.
  auto slot = [&](const TextureSlotUniforms& s, TextureUnit unit, const TextureRef& ref,
                  ColorSpace space) { bindSlot(program, s, unit, model, resources, ref, space); };
  if (features & kFeatureSpecular) {
    // This bit can be set by an unusual index of refraction or by transmission alone, so the
    // specular layer may be missing and its defaults are used.
    const Material::Specular specular = m.specular.value_or(Material::Specular{});
    setUniform(u.ior, m.ior);
    setUniform(u.specularFactor, specular.factor);
    setUniform(u.specularColorFactor, specular.colorFactor);
    slot(u.specularSlot, TextureUnit::Specular, specular.texture, ColorSpace::Linear);
    slot(u.specularColorSlot, TextureUnit::SpecularColor, specular.colorTexture, ColorSpace::Srgb);
  }
  if (features & kFeatureClearcoat) {
    const Material::Clearcoat& c = *m.clearcoat;
    setUniform(u.clearcoatFactor, c.factor);
    setUniform(u.clearcoatRoughnessFactor, c.roughnessFactor);
    slot(u.clearcoatSlot, TextureUnit::Clearcoat, c.texture, ColorSpace::Linear);
    slot(u.clearcoatRoughnessSlot, TextureUnit::ClearcoatRoughness, c.roughnessTexture,
         ColorSpace::Linear);
    slot(u.clearcoatNormalSlot, TextureUnit::ClearcoatNormal, c.normalTexture, ColorSpace::Linear);
  }
  if (features & kFeatureSheen) {
    const Material::Sheen& sh = *m.sheen;
    setUniform(u.sheenColorFactor, sh.colorFactor);
    setUniform(u.sheenRoughnessFactor, sh.roughnessFactor);
    slot(u.sheenColorSlot, TextureUnit::SheenColor, sh.colorTexture, ColorSpace::Srgb);
    slot(u.sheenRoughnessSlot, TextureUnit::SheenRoughness, sh.roughnessTexture,
         ColorSpace::Linear);
  }
  if (features & kFeatureTransmission) {
    // Volume has no feature bit of its own and is optional beside transmission; without it the
    // default volume applies.
    const Material::Volume volume = m.volume.value_or(Material::Volume{});
    setUniform(u.transmissionFactor, m.transmission->factor);
    slot(u.transmissionSlot, TextureUnit::Transmission, m.transmission->texture,
         ColorSpace::Linear);
    setUniform(u.thicknessFactor, volume.thicknessFactor);
    slot(u.thicknessSlot, TextureUnit::Thickness, volume.thicknessTexture, ColorSpace::Linear);
    // glTF's default distance is infinite, meaning no attenuation. It is sent as 0, so the shader
    // never receives an infinity.
    setUniform(u.attenuationDistance,
               std::isfinite(volume.attenuationDistance) ? volume.attenuationDistance : 0.0f);
    setUniform(u.attenuationColor, volume.attenuationColor);
    setUniform(u.dispersion, m.dispersion);
  }
  if (features & kFeatureIridescence) {
    const Material::Iridescence& i = *m.iridescence;
    setUniform(u.iridescenceFactor, i.factor);
    setUniform(u.iridescenceIor, i.ior);
    setUniform(u.iridescenceThicknessMinimum, i.thicknessMinimum);
    setUniform(u.iridescenceThicknessMaximum, i.thicknessMaximum);
    slot(u.iridescenceSlot, TextureUnit::Iridescence, i.texture, ColorSpace::Linear);
    slot(u.iridescenceThicknessSlot, TextureUnit::IridescenceThickness, i.thicknessTexture,
         ColorSpace::Linear);
  }
  if (features & kFeatureAnisotropy) {
    const Material::Anisotropy& a = *m.anisotropy;
    setUniform(u.anisotropyStrength, a.strength);
    // The angle's cosine and sine are worked out once here, not for each fragment; no rotation
    // gives (1, 0).
    setUniform(u.anisotropyRotation, glm::vec2(std::cos(a.rotation), std::sin(a.rotation)));
    slot(u.anisotropySlot, TextureUnit::Anisotropy, a.texture, ColorSpace::Linear);
  }
  if (features & kFeatureDiffuseTransmission) {
    const Material::DiffuseTransmission& d = *m.diffuseTransmission;
    setUniform(u.diffuseTransmissionFactor, d.factor);
    setUniform(u.diffuseTransmissionColorFactor, d.colorFactor);
    slot(u.diffuseTransmissionSlot, TextureUnit::DiffuseTransmission, d.texture,
         ColorSpace::Linear);
    slot(u.diffuseTransmissionColorSlot, TextureUnit::DiffuseTransmissionColor, d.colorTexture,
         ColorSpace::Srgb);
  }
}

}  // namespace

// The look's material must not be null: it is dereferenced at once. The setUniform calls carry no
// program, which is why the right one has to be in use already.
void MaterialBinder::bind(const MeshProgram& program, const Model& model, SceneResources& resources,
                          const Look& look, const GpuGeometry& g) {
  const MeshUniforms& u = program.u;
  const Material& m = *look.material;
  bindLayers(program, model, resources, m);
  // An override in the look replaces the whole base colour factor, but the base colour map is
  // still bound below.
  setUniform(u.baseColorFactor, look.baseColor.value_or(m.baseColorFactor));
  setUniform(u.metallicFactor, m.metallicFactor);
  setUniform(u.roughnessFactor, m.roughnessFactor);
  // The strength can lift the light above 1: a factor of (1, 0.5, 0) with strength 4 gives (4, 2,
  // 0).
  setUniform(u.emissive, m.emissiveFactor * m.emissiveStrength);
  setUniform(u.alphaMode, static_cast<int>(m.alphaMode));
  setUniform(u.alphaCutoff, m.alphaCutoff);
  // Points and lines have no surface to light: they show their base colour.
  setUniform(u.unlit, m.unlit || !g.surface);
  setUniform(u.hasNormals, g.hasNormals);
  setUniform(u.hasTangents, g.hasTangents);
  bindSlot(program, u.baseColorSlot, TextureUnit::BaseColor, model, resources, m.baseColorTexture,
           ColorSpace::Srgb);
  // A specular-glossiness material's map (specular colour in sRGB, glossiness in alpha, which
  // an sRGB texture keeps linear) takes the metallic-roughness sampler.
  const bool specularGlossiness = (program.features & kFeatureSpecularGlossiness) != 0;
  // Both branches fill the same sampler and slot uniforms, so exactly one of them must run. They
  // differ in colour space, and the wrong one would distort the roughness or the specular colour.
  if (specularGlossiness) {
    const Material::SpecularGlossiness sg =
        m.specularGlossiness.value_or(Material::SpecularGlossiness{});
    setUniform(u.specularGlossinessFactor, glm::vec4(sg.specularFactor, sg.glossinessFactor));
    bindSlot(program, u.metallicRoughnessSlot, TextureUnit::MetallicRoughness, model, resources,
             sg.specularGlossinessTexture, ColorSpace::Srgb);
  } else {
    bindSlot(program, u.metallicRoughnessSlot, TextureUnit::MetallicRoughness, model, resources,
             m.metallicRoughnessTexture, ColorSpace::Linear);
  }
  bindSlot(program, u.normalSlot, TextureUnit::Normal, model, resources, m.normalTexture,
           ColorSpace::Linear);
  bindSlot(program, u.occlusionSlot, TextureUnit::Occlusion, model, resources, m.occlusionTexture,
           ColorSpace::Linear);
  bindSlot(program, u.emissiveSlot, TextureUnit::Emissive, model, resources, m.emissiveTexture,
           ColorSpace::Srgb);
  // Without a diagnostic channel the uniform gets a value of its own that selects normal shading.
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
  // Set on each bind, as culling is above, so a wireframe draw does not carry over to the next
  // mesh.
  glPolygonMode(GL_FRONT_AND_BACK, look.state.wireframe ? GL_LINE : GL_FILL);
}

// The result is what the look asks for; the texture budget may still reduce it before a program is
// built.
unsigned MaterialBinder::features(const Look& look) {
  // The view modes show the base channels, which every program has, read as the material's
  // model gives them (a specular-glossiness material's roughness is 1 - glossiness).
  if (!look.material) return 0;
  const unsigned f = materialFeatures(*look.material);
  // A channel view drops all layers but keeps this one bit, because it decides how the
  // metallic-roughness sampler is read. A clearcoated specular-glossiness material therefore asks
  // for that bit alone.
  return look.channel ? f & kFeatureSpecularGlossiness : f;
}

}  // namespace ombrix::engine::gl
