// FrameTarget: where the 3D frame is drawn, at the size of the viewport region in drawable
// (device) pixels. A 4-sample 16-bit float colour + depth/stencil framebuffer (the scene's
// light, sRGB-encoded and continued above white), resolved after each frame into a float scene
// texture and from there, through the image stage (FramePost) or a plain copy, into an 8-bit
// texture that keeps the frame readable: the interface composites it as one image (or its
// blurred copy behind translucent panels), screenshots read it back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gl/GlHandle.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class FrameBlur;
class FramePost;
struct PostSettings;

// A GL texture and its size in pixels. Rows run bottom up, as GL keeps them; colour is
// premultiplied by coverage where the frame is transparent.
struct FrameTexture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
};

class FrameTarget {
 public:
  static constexpr int kSamples = 4;

  FrameTarget();
  ~FrameTarget();
  FrameTarget(FrameTarget&&) noexcept;
  FrameTarget& operator=(FrameTarget&&) noexcept;

  // Samples per pixel: 4 by default; 0 (a single sample) for images compared pixel by pixel
  // with another renderer's. Takes effect at the next resize.
  void setSamples(int samples) {
    if (samples != samples_) width_ = height_ = 0;
    samples_ = samples;
  }
  // The samples per pixel the GPU gave the frame (0: one); at least the count asked for, up to
  // the GPU's largest.
  int allocatedSamples() const;

  // Reallocates only when the size differs; sizes below 1 become 1.
  Result<void> resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  void bindForDrawing() const;
  // Ends a frame: the multisampled picture goes into the scene texture, then through `post`
  // (or, without one, copied and clamped) into the frame texture, a new frame.
  void resolve(FramePost* post = nullptr, const PostSettings* settings = nullptr);
  // Frames resolved so far.
  std::uint64_t frameCount() const { return frameCount_; }

  // The last resolved frame (nothing but a zero id before the first resize).
  FrameTexture texture() const { return {resolvedColor_.id(), width_, height_}; }
  // The scene as drawn (float, sRGB-encoded light that may exceed 1), resolved with the frame.
  FrameTexture sceneTexture() const { return {sceneColor_.id(), width_, height_}; }
  // The framebuffer that holds the frame texture, to copy from.
  GLuint readFramebuffer() const { return resolved_.id(); }
  // A soft copy of the last frame (a Gaussian of blurSigma() pixels, made at a fraction of the
  // frame's size), for backdrops behind translucent panels. Made on the first request after a
  // new frame or width and kept until the next one. Fails only when its program cannot be made.
  Result<FrameTexture> blurred();
  // The backdrop blur's standard deviation in the frame's pixels: the interface's 12 px at its
  // scale.
  static constexpr double kBlurSigma = 12;
  void setBlurSigma(double pixels) {
    if (pixels != blurSigma_) blurred_ = {};
    blurSigma_ = pixels;
  }
  double blurSigma() const { return blurSigma_; }

  // The last resolved frame, RGBA, rows top first.
  std::vector<std::uint8_t> readPixels() const;

 private:
  int width_ = 0, height_ = 0;
  int samples_ = kSamples;
  double blurSigma_ = kBlurSigma;
  GlFramebuffer msaa_, resolved_;
  GlRenderbuffer msaaColor_, msaaDepth_;
  GlTexture resolvedColor_;
  GlFramebuffer scene_;
  GlTexture sceneColor_;
  std::uint64_t frameCount_ = 0;
  std::unique_ptr<FrameBlur> blur_;
  std::uint64_t blurredFrame_ = 0;
  FrameTexture blurred_;
};

}  // namespace ombrix::engine::gl
