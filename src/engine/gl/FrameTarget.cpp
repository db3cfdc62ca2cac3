/*
 * Owns the buffers a frame passes through: a multisampled float target, a float scene texture and
 * the 8-bit result. The order is resize, bindForDrawing, the draws, then resolve, after which
 * readPixels and blurred have a finished frame to read. resolve and resize both advance the frame
 * count, which blurred compares with the count of its kept copy to decide whether to blur again.
 */
#include "engine/gl/FrameTarget.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/gl/FrameBlur.h"
#include "engine/gl/FramePost.h"

namespace ombrix::engine::gl {

// These are defined here because destroying what blur_ owns needs the complete FrameBlur type,
// which this file includes.
FrameTarget::FrameTarget() = default;
FrameTarget::~FrameTarget() = default;
FrameTarget::FrameTarget(FrameTarget&&) noexcept = default;
FrameTarget& FrameTarget::operator=(FrameTarget&&) noexcept = default;

Result<void> FrameTarget::resize(int width, int height) {
  // A minimised window can ask for 0x0, from which GL cannot build a complete framebuffer.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_ && msaa_) return {};

  // The limit is checked before anything is created, so a size that is too large leaves the
  // current buffers in place.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width > maxSize || height > maxSize)
    return Error{"render size " + std::to_string(width) + "x" + std::to_string(height) +
                 " exceeds the GPU limit of " + std::to_string(maxSize)};

  // A count the GPU cannot give becomes its largest (the settings offer up to 8).
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A samples_ of 8 on a GPU that gives 4 becomes 4. The inner max keeps the upper bound from
  // falling under the lower one, which std::clamp does not allow.
  const int samples = std::clamp(samples_, 0, std::max(0, static_cast<int>(maxSamples)));

  msaa_ = GlFramebuffer::create();
  msaaColor_ = GlRenderbuffer::create();
  msaaDepth_ = GlRenderbuffer::create();
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_.id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_.id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, msaa_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            msaaDepth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Error{"the multisampled framebuffer is incomplete"};

  scene_ = GlFramebuffer::create();
  sceneColor_ = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, sceneColor_.id());
  // The same half-float format as the multisampled colour, so values above white survive until the
  // post stage.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_.id(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Error{"the scene framebuffer is incomplete"};

  resolved_ = GlFramebuffer::create();
  resolvedColor_ = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, resolvedColor_.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Nearest gives readers the stored values; FramePresenter::presentOver switches to linear only
  // while it draws.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, resolved_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColor_.id(),
                         0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Error{"the resolve framebuffer is incomplete"};
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  width_ = width;
  height_ = height;
  // The texture's content is undefined until the next frame; so is any blurred copy.
  ++frameCount_;
  return {};
}

int FrameTarget::allocatedSamples() const {
  if (!msaaColor_) return 0;
  GLint samples = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_.id());
  // Asks the GPU instead of returning samples_, which resize may have clamped and the driver may
  // round up.
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return samples;
}

void FrameTarget::bindForDrawing() const {
  glBindFramebuffer(GL_FRAMEBUFFER, msaa_.id());
  glViewport(0, 0, width_, height_);
}

void FrameTarget::resolve(FramePost* post, const PostSettings* settings) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.id());
  // This averages the samples of each pixel. A blit from a multisampled source needs rectangles of
  // equal size, so it cannot scale as well.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (post && settings) {
    post->run(sceneColor_.id(), width_, height_, resolved_.id(), *settings);
  } else {
    // Without a post stage the values are just converted to 8 bits: anything above 1 is clipped,
    // so 1.5 is stored as 255.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.id());
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ++frameCount_;
}

Result<FrameTexture> FrameTarget::blurred() {
  if (!blur_) {
    auto blur = FrameBlur::create();
    if (!blur) return Error{blur.error()};
    blur_ = std::move(*blur);
  }
  // Further calls within the same frame return the kept copy, so they cost no GPU work.
  if (blurredFrame_ != frameCount_ || !blurred_.id) {
    blurred_ = blur_->run(resolved_.id(), width_, height_, blurSigma_);
    blurredFrame_ = frameCount_;
  }
  return blurred_;
}

std::vector<std::uint8_t> FrameTarget::readPixels() const {
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.id());
  // Rows must lie back to back for the flip below: at width 3 a row is 12 bytes, which an
  // alignment of 8 would pad to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // OpenGL's rows start at the bottom.
  std::vector<std::uint8_t> line(row);
  // Rows are swapped from the outside in, and with an odd height the middle one stays: height 5
  // swaps 0 with 4 and 1 with 3.
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height_ - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
  return pixels;
}

}  // namespace ombrix::engine::gl
