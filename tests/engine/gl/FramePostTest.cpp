// The image stage: the shader's curves against the plain functions, the identity of the
// defaults, and what bloom and the vignette do (and do not do) to a frame.
#include "engine/gl/FramePost.h"

#include <gtest/gtest.h>

#include "engine/gl/EglHeadless.h"
#include "engine/gl/FrameTarget.h"

namespace ombrix::engine::gl {
namespace {

TEST(ToneMappingTest, CurvesMapLightIntoTheDisplayRange) {
  struct Row {
    ToneMapping mode;
    float in, out;
  };
  // Reference values computed from the published formulas.
  const Row rows[] = {
      {ToneMapping::None, -1.0f, 0.0f},        {ToneMapping::None, 0.5f, 0.5f},
      {ToneMapping::None, 4.0f, 1.0f},         {ToneMapping::Aces, 0.0f, 0.0f},
      {ToneMapping::Aces, 0.18f, 0.2669f},     {ToneMapping::Aces, 1.0f, 0.8038f},
      {ToneMapping::Aces, 100.0f, 1.0f},       {ToneMapping::Filmic, 0.0f, 0.0f},
      {ToneMapping::Filmic, 1.0f, 0.4929f},    {ToneMapping::Filmic, 5.6f, 1.0f},
      {ToneMapping::Reinhard, 1.0f, 0.53125f}, {ToneMapping::Reinhard, 4.0f, 1.0f},
      {ToneMapping::Reinhard, 0.25f, 0.2031f},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(toneMap(r.mode, r.in), r.out, 2e-3) << static_cast<int>(r.mode) << " " << r.in;
  // Every curve keeps order: more light never shows darker.
  for (ToneMapping m :
       {ToneMapping::None, ToneMapping::Aces, ToneMapping::Filmic, ToneMapping::Reinhard})
    for (float x = 0; x < 20; x += 0.05f) EXPECT_LE(toneMap(m, x), toneMap(m, x + 0.05f) + 1e-6f);
  EXPECT_EQ(toneMappingNamed("filmic"), ToneMapping::Filmic);
  EXPECT_EQ(toneMappingNamed("hable"), std::nullopt);
}

TEST(ToneMappingTest, NeutralSettingsGiveBackTheStoredValue) {
  for (float v = 0; v <= 1.0f; v += 1.0f / 255)
    EXPECT_NEAR(displayValue(v, 1, ToneMapping::None, 1), v, 1e-5);
  EXPECT_NEAR(applyContrast(kContrastPivot, 2), kContrastPivot, 1e-6);
  EXPECT_LT(applyContrast(0.2f, 1.5f), 0.2f);
  EXPECT_GT(applyContrast(0.8f, 1.5f), 0.8f);
}

class FramePostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    auto post = FramePost::create();
    ASSERT_TRUE(post) << post.error();
    post_.emplace(std::move(*post));
    target_.setSamples(0);
  }

  // Fills a rectangle of the scene target with a stored (encoded, premultiplied) value.
  void fill(int x, int y, int w, int h, const glm::vec4& stored) {
    target_.bindForDrawing();
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(stored.r, stored.g, stored.b, stored.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  std::vector<std::uint8_t> finish(const PostSettings& settings) {
    target_.resolve(&*post_, &settings);
    return target_.readPixels();
  }
  // RGBA of pixel (x, y), y from the top.
  const std::uint8_t* at(const std::vector<std::uint8_t>& px, int x, int y) const {
    return px.data() + (static_cast<std::size_t>(y) * target_.width() + x) * 4;
  }

  std::unique_ptr<EglHeadless> context_;
  std::optional<FramePost> post_;
  FrameTarget target_;
};

TEST_F(FramePostTest, StageFollowsTheCurvesForEveryModeExposureAndContrast) {
  const float stored[] = {0.0f, 0.1f, 0.35f, 0.6f, 0.9f, 1.0f, 1.4f, 2.5f};
  constexpr int kColumn = 4;
  ASSERT_TRUE(target_.resize(kColumn * 8, 4));
  for (int i = 0; i < 8; ++i) fill(i * kColumn, 0, kColumn, 4, glm::vec4(glm::vec3(stored[i]), 1));
  struct Case {
    ToneMapping mode;
    float exposure, contrast;
  };
  const Case cases[] = {{ToneMapping::None, 1, 1},       {ToneMapping::None, 2, 1},
                        {ToneMapping::None, 0.5f, 1.5f}, {ToneMapping::Aces, 1, 1},
                        {ToneMapping::Filmic, 1.2f, 1},  {ToneMapping::Reinhard, 1, 0.5f}};
  for (const Case& c : cases) {
    PostSettings s;
    s.toneMapping = c.mode;
    s.exposure = c.exposure;
    s.contrast = c.contrast;
    const auto px = finish(s);
    for (int i = 0; i < 8; ++i) {
      const float expected = displayValue(stored[i], c.exposure, c.mode, c.contrast) * 255;
      EXPECT_NEAR(at(px, i * kColumn + 1, 1)[0], expected, 1.0)
          << "mode " << static_cast<int>(c.mode) << " exposure " << c.exposure << " stored "
          << stored[i];
      EXPECT_EQ(at(px, i * kColumn + 1, 1)[3], 255);
    }
  }
  // Exposure 2 doubles a lit pixel's linear light before the curve.
  PostSettings twice;
  twice.exposure = 2;
  const auto px = finish(twice);
  EXPECT_NEAR(linearFromSrgb(at(px, 2 * kColumn, 1)[0] / 255.0f), 2 * linearFromSrgb(0.35f), 0.01);
}

TEST_F(FramePostTest, BloomSpreadsBrightLightAndLeavesDarkAndTransparentPixelsAlone) {
  ASSERT_TRUE(target_.resize(128, 128));
  PostSettings bloom;
  bloom.bloom = true;
  bloom.bloomIntensity = 1;
  fill(0, 0, 128, 128, {0.05f, 0.05f, 0.05f, 1});
  const auto darkFrame = finish(bloom);
  for (std::size_t i = 0; i < darkFrame.size(); i += 4) ASSERT_EQ(darkFrame[i], darkFrame[0]);

  fill(60, 60, 8, 8, {3, 3, 3, 1});  // an emissive spot far above white
  const auto plain = finish(PostSettings{});
  const auto bloomed = finish(bloom);
  EXPECT_EQ(at(plain, 72, 64)[0], darkFrame[0]);
  EXPECT_GT(at(bloomed, 72, 64)[0], at(plain, 72, 64)[0] + 10);  // 4 pixels beside the spot
  EXPECT_GT(at(bloomed, 64, 56)[1], at(plain, 64, 56)[1] + 10);
  EXPECT_EQ(at(bloomed, 2, 2)[0], darkFrame[0]);  // far away

  // Over a transparent background the glow does not make covered pixels of empty ones.
  fill(0, 0, 128, 128, {0, 0, 0, 0});
  fill(60, 60, 8, 8, {3, 3, 3, 1});
  const auto transparent = finish(bloom);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const bool inside = x >= 60 && x < 68 && y >= 60 && y < 68;
      ASSERT_EQ(at(transparent, x, y)[3], inside ? 255 : 0) << x << "," << y;
    }
}

TEST_F(FramePostTest, VignetteDarkensCornersButNotTheCentre) {
  ASSERT_TRUE(target_.resize(80, 60));
  fill(0, 0, 80, 60, {0.6f, 0.6f, 0.6f, 1});
  PostSettings vignette;
  vignette.vignette = true;
  vignette.vignetteWeight = 1;
  const auto plain = finish(PostSettings{});
  const auto px = finish(vignette);
  EXPECT_EQ(at(px, 40, 30)[0], at(plain, 40, 30)[0]);
  EXPECT_LT(at(px, 0, 0)[0] + 40, at(plain, 0, 0)[0]);
  EXPECT_LT(at(px, 79, 59)[0] + 40, at(plain, 79, 59)[0]);
  vignette.vignetteWeight = 2;
  EXPECT_LT(finish(vignette)[0], px[0]);  // a heavier weight, darker corners
  // Diagnostic views show data: no stage touches it.
  vignette.bypass = true;
  vignette.exposure = 3;
  EXPECT_EQ(finish(vignette), plain);
}

}  // namespace
}  // namespace ombrix::engine::gl
