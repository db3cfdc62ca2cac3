// FramePost: the image stage between the scene and the frame everyone reads. The scene is drawn
// over nothing into a 16-bit float target in sRGB-encoded values that continue above white;
// this stage decodes them to linear light, applies exposure, bloom, tone mapping and contrast,
// puts the result over the background colour, darkens the corners (vignette) and writes 8-bit
// display values. With the settings' defaults it changes nothing
// (beyond rounding); `bypass` (diagnostic views) copies the scene's values as they are.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "engine/gl/ToneMapping.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

struct PostSettings {
  float exposure = 1;
  float contrast = 1;
  ToneMapping toneMapping = ToneMapping::None;
  bool bloom = false;
  float bloomIntensity = 0.5f;
  bool vignette = false;
  float vignetteWeight = 0.5f;
  // Data, not light (diagnostic channels): shown as stored.
  bool bypass = false;
  // The clear colour the scene goes over, as shown (not light of the scene; not touched by the
  // curves): premultiplied display values; alpha 0 keeps the frame transparent there.
  glm::vec4 background{0};
  bool operator==(const PostSettings&) const = default;
};

class FramePost {
 public:
  // Linear light above this (after exposure) blooms.
  static constexpr float kBloomThreshold = 1.0f;
  // Steps of the bloom's chain, each half the size of the one before (fewer on small frames:
  // none below 8 texels).
  static constexpr int kBloomLevels = 6;

  static Result<FramePost> create();

  // Draws `scene` (a float texture of `width` x `height`) into the bound framebuffer
  // `target` of the same size.
  void run(GLuint scene, int width, int height, GLuint target, const PostSettings& settings);

 private:
  void bloom(GLuint scene, int width, int height, float exposure);

  ShaderProgram post_, bloom_;
  struct {
    GLint exposure, toneMapping, contrast, bloomIntensity, vignetteWeight, aspect, background;
  } u_{};
  struct {
    GLint texel, mode, exposure, threshold;
  } b_{};
  GlVertexArray vao_;
  struct Level {
    GlTexture texture;
    GlFramebuffer framebuffer;
    int width = 0, height = 0;
  };
  std::vector<Level> levels_;
  int bloomWidth_ = 0, bloomHeight_ = 0;
};

}  // namespace ombrix::engine::gl
