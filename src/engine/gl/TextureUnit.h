// The samplers of the mesh program. Those every program has sit on fixed units (their place in
// this list); the material layers' samplers, present only in programs with the layer (and the
// map), get the next units in list order, as many as the program has, so that a program never
// asks for more units than its own samplers (MeshProgram::unit gives where each one is).
#pragma once

#include <epoxy/gl.h>

namespace ombrix::engine::gl {

enum class TextureUnit : GLint {
  BaseColor = 0,
  MetallicRoughness,
  Normal,
  Occlusion,
  Emissive,
  JointMatrices,
  MorphTargets,
  MorphWeights,
  Checker,
  EnvironmentIrradiance,  // cube
  EnvironmentSpecular,    // cube
  BrdfTable,
  // The material layers' maps (bound only by programs that have the layer).
  Specular,
  SpecularColor,
  Clearcoat,
  ClearcoatRoughness,
  ClearcoatNormal,
  SheenColor,
  SheenRoughness,
  SheenAlbedo,
  Transmission,
  Thickness,
  TransmissionBackdrop,
  Iridescence,
  IridescenceThickness,
  Anisotropy,
  DiffuseTransmission,
  DiffuseTransmissionColor,
};
inline constexpr int kTextureUnitCount =
    static_cast<int>(TextureUnit::DiffuseTransmissionColor) + 1;
// The first sampler that only some programs have.
inline constexpr TextureUnit kFirstLayerUnit = TextureUnit::Specular;

inline GLint unitIndex(TextureUnit unit) {
  return static_cast<GLint>(unit);
}

// For the samplers on fixed units.
inline void bindTexture(TextureUnit unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace ombrix::engine::gl
