// MeshProgram: the program that draws the model's meshes (and the skeleton displays), with every
// uniform location looked up once when it is built and each sampler tied to its texture unit.
#pragma once

#include <array>

#include "engine/gl/ShaderProgram.h"
#include "engine/gl/Shaders.h"
#include "engine/gl/TextureUnit.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

// The uniforms of one texture slot (base colour, normal, ...): present, UV set, transform, scale.
struct TextureSlotUniforms {
  GLint present = -1;
  GLint texCoord = -1;
  GLint transform = -1;
  GLint scale = -1;
};

struct MeshUniforms {
  // Per frame: camera and lights.
  GLint viewProjection = -1;
  GLint cameraPosition = -1;
  GLint frameHandedness = -1;
  GLint lightCeiling = -1;
  GLint hemiDirection = -1;
  GLint hemiSky = -1;
  GLint hemiGround = -1;
  GLint hemiSpecular = -1;
  GLint lightCount = -1;
  std::array<GLint, shaders::kMaxDirectionalLights> lightDirection{};
  std::array<GLint, shaders::kMaxDirectionalLights> lightColor{};
  std::array<GLint, shaders::kMaxDirectionalLights> lightSpecular{};
  std::array<GLint, shaders::kMaxDirectionalLights> lightKind{};
  std::array<GLint, shaders::kMaxDirectionalLights> lightPosition{};
  std::array<GLint, shaders::kMaxDirectionalLights> lightRange{};
  std::array<GLint, shaders::kMaxDirectionalLights> lightCone{};
  // Per frame: environment lighting (off: the hemispheric light's sky and ground).
  GLint environmentOn = -1;
  GLint environmentRotation = -1;
  GLint environmentIntensity = -1;
  GLint environmentMaxLod = -1;
  // Per draw: whether its transform mirrors, and the material.
  GLint drawHandedness = -1;
  GLint channel = -1;
  GLint flatColor = -1;
  GLint hasColors = -1;
  GLint normalToGltf = -1;
  GLint baseColorFactor = -1;
  GLint metallicFactor = -1;
  GLint roughnessFactor = -1;
  GLint emissive = -1;
  GLint alphaMode = -1;
  GLint alphaCutoff = -1;
  GLint unlit = -1;
  GLint hasNormals = -1;
  GLint hasTangents = -1;
  TextureSlotUniforms baseColorSlot, metallicRoughnessSlot, normalSlot, occlusionSlot, emissiveSlot;
  // Per draw: the material layers (locations stay -1 in programs without the layer).
  GLint ior = -1;
  GLint specularFactor = -1;
  GLint specularColorFactor = -1;
  TextureSlotUniforms specularSlot, specularColorSlot;
  GLint clearcoatFactor = -1;
  GLint clearcoatRoughnessFactor = -1;
  TextureSlotUniforms clearcoatSlot, clearcoatRoughnessSlot, clearcoatNormalSlot;
  GLint sheenColorFactor = -1;
  GLint sheenRoughnessFactor = -1;
  TextureSlotUniforms sheenColorSlot, sheenRoughnessSlot;
  GLint transmissionFactor = -1;
  TextureSlotUniforms transmissionSlot;
  GLint thicknessFactor = -1;
  TextureSlotUniforms thicknessSlot;
  GLint attenuationDistance = -1;
  GLint attenuationColor = -1;
  GLint dispersion = -1;
  GLint backdropMaxLod = -1;
  GLint worldPerFileUnit = -1;
  GLint iridescenceFactor = -1;
  GLint iridescenceIor = -1;
  GLint iridescenceThicknessMinimum = -1;
  GLint iridescenceThicknessMaximum = -1;
  TextureSlotUniforms iridescenceSlot, iridescenceThicknessSlot;
  GLint anisotropyStrength = -1;
  GLint anisotropyRotation = -1;
  TextureSlotUniforms anisotropySlot;
  GLint specularGlossinessFactor = -1;  // (specular, glossiness)
  GLint diffuseTransmissionFactor = -1;
  GLint diffuseTransmissionColorFactor = -1;
  TextureSlotUniforms diffuseTransmissionSlot, diffuseTransmissionColorSlot;
  // Per draw: skinning and morphing.
  GLint skinned = -1;
  GLint twoInfluenceSets = -1;
  GLint morphTargetCount = -1;
  GLint vertexCount = -1;
  GLint morphNormals = -1;
  GLint morphTangents = -1;
};

// The shader's u_channel when a mesh is shaded rather than showing a diagnostic channel.
inline constexpr int kShadedChannel = 0;

struct MeshProgram {
  // The program with the material layers and maps `features` (MaterialFeatures.h) compiled in.
  static Result<MeshProgram> build(unsigned features = 0);
  void use() const { program.use(); }
  // The unit `sampler` reads in this program; -1 when the program has no such sampler.
  GLint unit(TextureUnit sampler) const { return units[static_cast<std::size_t>(sampler)]; }
  // Binds `texture` to the unit `sampler` reads (nothing when the program has no such sampler).
  void bindTexture(TextureUnit sampler, GLuint texture) const;
  // Units in use: one past the highest.
  int unitsUsed() const;

  ShaderProgram program;
  MeshUniforms u;
  unsigned features = 0;
  std::array<GLint, kTextureUnitCount> units{};
};

}  // namespace ombrix::engine::gl
