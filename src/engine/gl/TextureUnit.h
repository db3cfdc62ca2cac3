// The texture units of the mesh program, one per sampler. The program ties each sampler to its
// unit once, when it is built; a draw only binds textures to these units.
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
};

inline GLint unitIndex(TextureUnit unit) {
  return static_cast<GLint>(unit);
}

inline void bindTexture(TextureUnit unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace ombrix::engine::gl
