/*
 * Blurs a frame at reduced size, which keeps the taps few. run picks the reduction from sigma,
 * fills the chain of halved levels by blits, works out how much blur is still to add and applies
 * it in two passes, from the last level to a spare one and back. Levels are kept between runs and
 * reallocated when their size changes. Depth test, culling, scissor and blending stay off
 * afterwards.
 */
#include "engine/gl/FrameBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {
namespace {

constexpr int kMaxPairs = 8;  // the shader's arrays

// The taps of one pass for a Gaussian of `sigma` texels: the centre's weight and pairs of
// neighbouring taps merged into one filtered fetch (weight, offset).
struct Kernel {
  float center = 1;
  int pairs = 0;
  std::array<float, kMaxPairs> weights{}, offsets{};
};

// The taps reach three sigma, at most 16 texels. Every tap but the centre counts twice in the
// total, so the centre and both sides add up to 1 and the brightness is kept. Sigma 2 gives radius
// 6, three pairs.
Kernel kernelFor(double sigma) {
  const int radius = std::clamp(static_cast<int>(std::ceil(3 * sigma)), 1, 2 * kMaxPairs);
  std::array<double, 2 * kMaxPairs + 2> w{};
  double total = 0;
  for (int i = 0; i <= radius; ++i) {
    w[static_cast<std::size_t>(i)] = std::exp(-0.5 * i * i / (sigma * sigma));
    total += i == 0 ? w[0] : 2 * w[static_cast<std::size_t>(i)];
  }
  Kernel k;
  k.center = static_cast<float>(w[0] / total);
  for (int i = 1; i <= radius; i += 2) {
    // With an odd radius the last pair's second weight is a zero of the array: radius 5 pairs
    // texel 5 with an empty texel 6.
    const double a = w[static_cast<std::size_t>(i)], b = w[static_cast<std::size_t>(i + 1)];
    const auto p = static_cast<std::size_t>(k.pairs++);
    k.weights[p] = static_cast<float>((a + b) / total);
    // A linear fetch at this point mixes the two texels in the ratio a to b: for sigma 1 the
    // weights 0.607 and 0.135 give offset 1.18.
    k.offsets[p] = static_cast<float>((i * a + (i + 1) * b) / (a + b));
  }
  return k;
}

}  // namespace

Result<std::unique_ptr<FrameBlur>> FrameBlur::create() {
  auto program = ShaderProgram::build("blur", shaders::presentVertex(), shaders::blurFragment());
  if (!program) return Error{program.error()};
  std::unique_ptr<FrameBlur> blur(new FrameBlur());
  blur->program_ = std::move(*program);
  blur->step_ = blur->program_.location("u_step");
  blur->center_ = blur->program_.location("u_center");
  blur->pairs_ = blur->program_.location("u_pairs");
  blur->weights_ = blur->program_.location("u_weights");
  blur->offsets_ = blur->program_.location("u_offsets");
  blur->program_.bindSampler("u_source", 0);
  glUseProgram(0);
  blur->vao_ = GlVertexArray::create();
  return blur;
}

int FrameBlur::reduction(double sigma) {
  // Sigma 20 goes 2, 4, 8 and stops, because 32 exceeds 20; that leaves 2.5 texels. Below sigma 4
  // the factor stays 2 and the blur is narrower than two texels; above 256 the limit of 64 leaves
  // more than four.
  int factor = 2;
  while (factor < 64 && 2.0 * factor * 2 <= sigma) factor *= 2;
  return factor;
}

void FrameBlur::allocate(Level& level, int width, int height) {
  if (level.texture && level.width == width && level.height == height) return;
  level.texture = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, level.texture.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // kernelFor's merged fetches depend on linear filtering; nearest would return one texel of each
  // pair.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  level.framebuffer = GlFramebuffer::create();
  glBindFramebuffer(GL_FRAMEBUFFER, level.framebuffer.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, level.texture.id(),
                         0);
  level.width = width;
  level.height = height;
}

FrameTexture FrameBlur::run(GLuint source, int width, int height, double sigma) {
  sigma = std::max(sigma, 1.0);
  const int factor = reduction(sigma);
  int halvings = 0;
  while ((1 << halvings) < factor) ++halvings;
  halves_.resize(static_cast<std::size_t>(halvings));
  int w = width, h = height;
  GLuint from = source;
  int fromW = width, fromH = height;
  for (Level& level : halves_) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    allocate(level, w, h);
    // Each halving averages four texels: the chain stays free of aliasing.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, level.framebuffer.id());
    glBlitFramebuffer(0, 0, fromW, fromH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    from = level.framebuffer.id();
    fromW = w;
    fromH = h;
  }
  // reduction returns at least 2, so the chain has a last level.
  Level& last = halves_.back();
  allocate(spare_, last.width, last.height);

  // The halvings blurred a little already (each a mean of two texels per direction, adding a
  // quarter of the texel size squared to the variance); the passes add the rest.
  const double halvingVariance = (static_cast<double>(factor) * factor - 1) / 12;
  // For sigma 8 the factor is 4: the halvings gave 1/4 + 1 = 15/12, leaving the root of 62.75,
  // about 7.92 source pixels or 1.98 texels of the last level.
  const double rest = std::sqrt(std::max(sigma * sigma - halvingVariance, 0.25)) / factor;
  const Kernel kernel = kernelFor(rest);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, last.width, last.height);
  program_.use();
  setUniform(center_, kernel.center);
  setUniform(pairs_, kernel.pairs);
  glUniform1fv(weights_, kMaxPairs, kernel.weights.data());
  glUniform1fv(offsets_, kMaxPairs, kernel.offsets.data());
  glBindVertexArray(vao_.id());
  // Two textures are needed, since one cannot be read while it is drawn into; the second pass
  // brings the result back to the last level.
  pass(last, spare_, {1.0f / static_cast<float>(last.width), 0});
  pass(spare_, last, {0, 1.0f / static_cast<float>(last.height)});
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return {last.texture.id(), last.width, last.height};
}

void FrameBlur::pass(const Level& from, const Level& to, const glm::vec2& step) {
  glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer.id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, from.texture.id());
  setUniform(step_, step);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace ombrix::engine::gl
