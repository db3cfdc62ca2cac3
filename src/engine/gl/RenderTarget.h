// RenderTarget: where a frame is drawn. A 4-sample colour + depth/stencil framebuffer that is
// resolved after each frame into a single-sample one, which keeps the last frame readable
// (screenshots) and is what gets shown.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gl/GlHandle.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class RenderTarget {
 public:
  static constexpr int kSamples = 4;

  // Samples per pixel: 4 by default; 0 (a single sample) for images compared pixel by pixel
  // with another renderer's. Takes effect at the next resize.
  void setSamples(int samples) {
    if (samples != samples_) width_ = height_ = 0;
    samples_ = samples;
  }

  // Reallocates only when the size differs; sizes below 1 become 1.
  Result<void> resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  void bindForDrawing() const;
  void resolve() const;
  // Copies the last resolved frame into the framebuffer bound for drawing (e.g. a window).
  void blitTo(GLuint framebuffer, int width, int height) const;
  // Draws the last resolved frame over `background`: where the frame is transparent the
  // background shows, partly covered pixels blend. Fails only when its program cannot be made.
  Result<void> presentOver(GLuint framebuffer, int width, int height, const float background[3]);
  // The last resolved frame, RGBA, rows top first.
  std::vector<std::uint8_t> readPixels() const;

 private:
  int width_ = 0, height_ = 0;
  int samples_ = kSamples;
  GlFramebuffer msaa_, resolved_;
  GlRenderbuffer msaaColor_, msaaDepth_;
  GlTexture resolvedColor_;
  GlProgram present_;
  GlVertexArray presentVao_;
};

}  // namespace ombrix::engine::gl
