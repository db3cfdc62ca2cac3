// The frame target as the interface reads it: a texture of the size asked for, and its blurred
// copy, which is soft and made again only for a new frame.
#include "engine/gl/FrameTarget.h"

#include <gtest/gtest.h>

#include "engine/gl/EglHeadless.h"
#include "engine/gl/FrameBlur.h"

namespace ombrix::engine::gl {
namespace {

// A texture's pixels as anyone holding only its id reads them: RGBA, rows bottom up.
std::vector<std::uint8_t> readTexture(const FrameTexture& t) {
  GlFramebuffer fb = GlFramebuffer::create();
  glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.id, 0);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(t.width) * t.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return px;
}

class FrameTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
  }

  // Black left of `edge`, white right of it.
  void drawEdge(int edge) {
    target_.bindForDrawing();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, edge, target_.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }

  std::unique_ptr<EglHeadless> context_;
  FrameTarget target_;
};

TEST_F(FrameTargetTest, TextureHasTheSizeAskedForAndTheFramesPixels) {
  ASSERT_TRUE(target_.resize(203, 97));
  target_.bindForDrawing();
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  target_.resolve();
  const FrameTexture t = target_.texture();
  ASSERT_NE(t.id, 0u);
  EXPECT_EQ(std::make_pair(t.width, t.height), std::make_pair(203, 97));
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, t.id);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(203, 97));
  const auto px = readTexture(t);
  for (std::size_t at : {std::size_t{0}, px.size() / 2 / 4 * 4, px.size() - 4})
    EXPECT_EQ(std::make_tuple(px[at], px[at + 1], px[at + 2], px[at + 3]),
              std::make_tuple(51, 102, 153, 255));
}

TEST_F(FrameTargetTest, BlurredCopyTurnsAnEdgeIntoARampAndIsMadeOncePerFrame) {
  ASSERT_TRUE(target_.resize(128, 64));
  drawEdge(64);
  target_.resolve();
  auto blurred = target_.blurred();
  ASSERT_TRUE(blurred) << blurred.error();
  ASSERT_EQ(std::make_pair(blurred->width, blurred->height), std::make_pair(32, 16));
  auto row = [](const std::vector<std::uint8_t>& px, const FrameTexture& t) {
    std::vector<int> red;
    for (int x = 0; x < t.width; ++x)
      red.push_back(px[(static_cast<std::size_t>(t.height / 2) * t.width + x) * 4]);
    return red;
  };
  const std::vector<int> first = row(readTexture(*blurred), *blurred);
  EXPECT_LT(first.front(), 5);
  EXPECT_GT(first.back(), 250);
  int between = 0;
  for (std::size_t x = 1; x < first.size(); ++x) {
    EXPECT_GE(first[x], first[x - 1]) << x;
    between += first[x] > 20 && first[x] < 235;
  }
  EXPECT_GE(between, 4);  // a sharp edge has none or one

  // Without a new frame the copy stays as it was, even when the frame texture changes
  // behind the target's back.
  {
    GlFramebuffer fb = GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           target_.texture().id, 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  auto again = target_.blurred();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, blurred->id);
  EXPECT_EQ(row(readTexture(*again), *again), first);

  // A new frame: the next request blurs it.
  drawEdge(0);
  target_.resolve();
  auto next = target_.blurred();
  ASSERT_TRUE(next);
  const std::vector<int> white = row(readTexture(*next), *next);
  EXPECT_EQ(*std::min_element(white.begin(), white.end()), 255);
}

TEST_F(FrameTargetTest, BlurIsAsWideAsAskedInTheFramesPixels) {
  // An edge blurred by a Gaussian rises from 16 % to 84 % over two standard deviations.
  for (double sigma : {12.0, 18.0, 24.0}) {
    SCOPED_TRACE(sigma);
    ASSERT_TRUE(target_.resize(768, 16));
    target_.setBlurSigma(sigma);
    drawEdge(384);
    target_.resolve();
    auto blurred = target_.blurred();
    ASSERT_TRUE(blurred) << blurred.error();
    const double factor = 768.0 / blurred->width;
    EXPECT_EQ(factor, FrameBlur::reduction(sigma));
    const auto px = readTexture(*blurred);
    auto crossing = [&](double level) {
      const std::size_t row = static_cast<std::size_t>(blurred->height / 2) * blurred->width;
      for (int x = 1; x < blurred->width; ++x) {
        const double a = px[(row + x - 1) * 4] / 255.0, b = px[(row + x) * 4] / 255.0;
        if (a < level && b >= level) return (x - 1 + (level - a) / (b - a)) * factor;
      }
      return -1.0;
    };
    const double measured = (crossing(0.8413) - crossing(0.1587)) / 2;
    EXPECT_NEAR(measured, sigma, 0.12 * sigma);
  }
}

TEST_F(FrameTargetTest, SamplesAskedForAreTheFramebuffersUpToTheGpusLargest) {
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  for (int samples : {0, 2, 4, 8, 64}) {
    SCOPED_TRACE(samples);
    target_.setSamples(samples);
    ASSERT_TRUE(target_.resize(32, 32));
    const int got = target_.allocatedSamples();
    if (samples == 0)
      EXPECT_EQ(got, 0);
    else
      EXPECT_GE(got, std::min(samples, static_cast<int>(most)));
    EXPECT_LE(got, most);
  }
}

}  // namespace
}  // namespace ombrix::engine::gl
