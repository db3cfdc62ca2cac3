// FrameBlur: a cheap soft copy of a frame, a Gaussian of a given width in the frame's pixels:
// the frame is halved (by filtered copies, each texel the mean of four) until the blur is a few
// texels wide, then blurred by a horizontal and a vertical pass whose taps are weighed for
// what is left of the width.
#pragma once

#include <memory>
#include <vector>

#include "engine/gl/FrameTarget.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class FrameBlur {
 public:
  static Result<std::unique_ptr<FrameBlur>> create();
  // Blurs the colour of `source` (a framebuffer of `width` x `height`) with a Gaussian of
  // standard deviation `sigma` source pixels. The texture returned is the blur's own, smaller
  // than the source by reduction(sigma), and stays valid until the next run.
  FrameTexture run(GLuint source, int width, int height, double sigma);

  // How many times smaller than the source the result is: a power of two, at least 2, that
  // leaves the blur two to four texels wide.
  static int reduction(double sigma);

 private:
  struct Level {
    GlFramebuffer framebuffer;
    GlTexture texture;
    int width = 0, height = 0;
  };
  FrameBlur() = default;
  static void allocate(Level& level, int width, int height);
  void pass(const Level& from, const Level& to, const glm::vec2& step);

  ShaderProgram program_;
  GLint step_ = -1, center_ = -1, pairs_ = -1, weights_ = -1, offsets_ = -1;
  GlVertexArray vao_;
  std::vector<Level> halves_;  // the source halved once, twice, ...
  Level spare_;                // the horizontal pass's result, at the last half's size
};

}  // namespace ombrix::engine::gl
