// Skinned and morphed corpus models drawn by the GPU land where the CPU reference puts their
// vertices, and move when their animation moves.
#include <gtest/gtest.h>

#include "engine/ImageDecoder.h"
#include "engine/animation/Deformation.h"
#include "engine/gl/EglHeadless.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

constexpr int kWidth = 320, kHeight = 240;

// Members are destroyed in reverse order, so the viewer goes while its GL context still exists.
// The viewer is constructed before SetUp makes that context, and first uses it when the surface is
// attached.
class DeformationRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    ASSERT_TRUE(core_.attachSurface(kWidth, kHeight));
    // coverage() takes any pixel unlike the background for the model, so grid lines would count as
    // hits.
    core_.toggleGrid(false);
  }

  void load(const std::string& name) {
    InputFile f;
    f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name;
    f.name = name;
    core_.loadModel(f);
    core_.waitForIdle();
    ASSERT_FALSE(core_.meshes().empty()) << name;
  }

  engine::Image frame() {
    core_.renderFrame(now_ += 1);
    auto png = core_.takeScreenshot();
    auto image = engine::decodeImage(*png, {});
    EXPECT_TRUE(image);
    return std::move(*image);
  }

  // Share of the model's vertices (CPU reference pose) whose pixel, or a neighbour, is covered.
  double coverage(const engine::Image& image) {
    const auto* cam = core_.camera();
    const glm::mat4 viewProjection =
        glm::mat4(cam->projectionMatrix(double(kWidth) / kHeight) * cam->viewMatrix());
    int inside = 0, covered = 0;
    for (int n : core_.meshes()) {
      const auto points = engine::deformedWorldPositions(*core_.model(), n);
      // Samples large meshes evenly: 1,728 points give a step of 3 and 576 samples, while fewer
      // than 1,000 points are all tested.
      const std::size_t step = std::max<std::size_t>(1, points.size() / 500);
      for (std::size_t i = 0; i < points.size(); i += step) {
        const glm::vec4 clip = viewProjection * glm::vec4(points[i], 1);
        // A point at or behind the camera plane has no valid perspective division.
        if (clip.w <= 0) continue;
        const int x = int((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
        // Clip space points up but image rows run down, hence the minus: a height of 0.5 lands on
        // row (0.5 - 0.25) * 240 = 60.
        const int y = int((0.5f - clip.y / clip.w * 0.5f) * kHeight);
        // The margin of one pixel keeps the 3 x 3 search below inside the image.
        if (x < 1 || y < 1 || x >= kWidth - 1 || y >= kHeight - 1) continue;
        ++inside;
        bool hit = false;
        for (int dy = -1; dy <= 1 && !hit; ++dy)
          for (int dx = -1; dx <= 1 && !hit; ++dx) {
            const std::uint8_t* p = &image.rgba[((y + dy) * kWidth + (x + dx)) * 4];
            hit = std::abs(p[0] - 10) + std::abs(p[1] - 10) + std::abs(p[2] - 11) > 12;
          }
        covered += hit;
      }
    }
    // With too few samples on screen the share would say little.
    EXPECT_GT(inside, 20);
    return inside ? double(covered) / inside : 0;
  }

  // Compares red and green only, and expects two images of the same size. Of 76,800 pixels, a
  // share of 0.002 is about 154.
  static double differingPixels(const engine::Image& a, const engine::Image& b) {
    int differ = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
      differ += std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) > 30;
    return double(differ) / (a.rgba.size() / 4);
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  ViewerCore core_;
  double now_ = 0;
};

TEST_F(DeformationRenderTest, SkinnedFoxFollowsItsWalk) {
  load("Fox.glb");
  const auto rest = frame();
  core_.playAnimation(1, true);  // "Walk"
  // The first frame after play starts the clip's clock; the next one moves it on by 300 ms. The
  // clip is then stopped, so the picture and the CPU positions show one pose.
  core_.renderFrame(now_ += 1);
  core_.renderFrame(now_ += 300);
  core_.playAnimation(1, false);
  const auto walking = frame();
  EXPECT_GT(coverage(walking), 0.99);
  EXPECT_GT(differingPixels(rest, walking), 0.002);
}

TEST_F(DeformationRenderTest, RiggedFigureAndMorphTargetsMatchTheReference) {
  for (const char* name : {"RiggedFigure.glb", "MorphStressTest.glb", "AnimatedMorphCube.glb"}) {
    SCOPED_TRACE(name);
    load(name);
    const auto still = frame();
    core_.playAnimation(0, true);
    core_.renderFrame(now_ += 1);
    core_.renderFrame(now_ += 700);
    core_.playAnimation(0, false);
    const auto moved = frame();
    EXPECT_GT(coverage(moved), 0.99);
    EXPECT_GT(differingPixels(still, moved), 0.001);
  }
}

}  // namespace
}  // namespace ombrix
