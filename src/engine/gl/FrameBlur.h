// FrameBlur: a cheap soft copy of a frame: downsampled to half size by a filtered copy, then a
// separable Gaussian blur (a horizontal and a vertical pass of nine taps, read as five filtered
// fetches) between two half-size textures.
#pragma once

#include <memory>

#include "engine/gl/FrameTarget.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class FrameBlur {
 public:
  static Result<std::unique_ptr<FrameBlur>> create();
  // Blurs the colour of `source` (a framebuffer of `width` x `height`); the texture returned
  // is the blur's own and stays valid until the next run.
  FrameTexture run(GLuint source, int width, int height);

 private:
  FrameBlur() = default;
  void pass(GLuint from, int to, const glm::vec2& step);

  ShaderProgram program_;
  GLint step_ = -1;
  GlVertexArray vao_;
  GlFramebuffer framebuffers_[2];
  GlTexture textures_[2];
  int width_ = 0, height_ = 0;
};

}  // namespace ombrix::engine::gl
