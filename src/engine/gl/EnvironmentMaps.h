// EnvironmentMaps: image-based lighting. An environment (a procedural one or a picture of the
// light around a point) becomes three textures on the GPU: the source cube (shown as the sky),
// an irradiance cube for diffuse light and a specular cube whose levels are prefiltered for
// rising roughness, read with a BRDF table (split sum). Each environment is made once and kept
// under its key; making one takes a few GPU passes and no CPU work beyond the upload. The
// procedural ones and the BRDF table are read from EnvironmentCache's files when there are any.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/RadianceImage.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

enum class ProceduralEnvironment { DarkRoom = 0, Studio = 1, Outdoor = 2 };

// Linear RGB light, rows top first, an equirectangular (latitude-longitude) picture.
using EnvironmentPicture = HdrImage;

// The textures of one environment.
struct EnvironmentLight {
  GlTexture source;      // cube, mipmapped
  GlTexture irradiance;  // cube
  GlTexture specular;    // cube, level i filtered for roughness i / (levels - 1)
  int specularLevels = 0;
};

class EnvironmentMaps {
 public:
  static constexpr int kSourceSize = 256;
  static constexpr int kIrradianceSize = 16;
  static constexpr int kSpecularSize = 128;
  static constexpr int kSpecularLevels = 6;
  static constexpr int kBrdfSize = 64;

  static Result<std::unique_ptr<EnvironmentMaps>> create();

  // The environment made from `sky` (made on first use, then kept).
  const EnvironmentLight& procedural(ProceduralEnvironment sky);
  // The environment made from `picture`, kept under `key`; a picture larger than the GPU takes
  // is refused.
  Result<const EnvironmentLight*> picture(const std::string& key,
                                          const EnvironmentPicture& picture);
  // A kept environment, or null.
  const EnvironmentLight* find(const std::string& key) const;
  GLuint brdfTable() const { return brdf_.id(); }

 private:
  EnvironmentMaps() = default;
  static std::unique_ptr<EnvironmentLight> allocate();
  // Draws the maps of `light` (from the sky's formula or the picture's texels).
  void fill(EnvironmentLight& light, int step, GLuint picture, int sky);
  void drawFaces(GLuint cube, int size, int level);

  ShaderProgram program_;
  struct {
    GLint step, face, sky, sourceSize, roughness;
  } u_{};
  GlVertexArray vao_;
  GlFramebuffer framebuffer_;
  GlTexture brdf_;
  std::map<std::string, std::unique_ptr<EnvironmentLight>> kept_;
};

}  // namespace ombrix::engine::gl
