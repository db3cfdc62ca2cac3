// What the View and Stats tabs rely on, on a headless context: the grid's size, the normals and
// pivot markers on screen, and the draw-call and GPU-memory figures of known corpus models.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/ImageDecoder.h"
#include "engine/gl/EglHeadless.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

class OverlayFiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    core_.setAntiAliasing(false);  // one-pixel lines land on whole pixels
    ASSERT_TRUE(core_.attachSurface(200, 200));
    controller_ = std::make_unique<SceneOverlayController>(store_, core_);
  }

  void load(const char* name) {
    InputFile f;
    f.name = name;
    f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name;
    core_.loadModel(f);
    core_.waitForIdle();
    core_.renderFrame(now_ += 16);
    controller_->refresh();
  }

  engine::Image frame() {
    core_.requestFrame();
    core_.renderFrame(now_ += 16);
    auto image = engine::decodeImage(*core_.takeScreenshot(), {});
    EXPECT_TRUE(image);
    return image ? std::move(*image) : engine::Image{};
  }

  // Pixels of the frame for which `test(r, g, b)` holds, within the box (fractions of the size).
  static int count(const engine::Image& image, const std::function<bool(int, int, int)>& test,
                   float from = 0, float to = 1, bool inside = true) {
    int n = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const float fx = static_cast<float>(x) / static_cast<float>(image.width);
        const float fy = static_cast<float>(y) / static_cast<float>(image.height);
        const bool in = fx >= from && fx < to && fy >= from && fy < to;
        if (in != inside) continue;
        const auto* p = &image.rgba[(y * image.width + x) * 4];
        if (test(p[0], p[1], p[2])) ++n;
      }
    return n;
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  OmbrixViewerStore store_;
  ViewerCore core_;
  std::unique_ptr<SceneOverlayController> controller_;
  double now_ = 0;
};

TEST_F(OverlayFiguresTest, TheGroundGridCoversItsSize) {
  // From high above the origin a frame shows about 25 units of ground across.
  core_.setCameraView(0, 0.01, 30, glm::dvec3(0));
  ASSERT_GE(core_.camera()->radius, 29);
  store_.toggleGrid(false);
  const engine::Image empty = frame();
  const std::array<int, 3> background = {empty.rgba[0], empty.rgba[1], empty.rgba[2]};
  auto lit = [&](int r, int g, int b) {
    return std::abs(r - background[0]) + std::abs(g - background[1]) + std::abs(b - background[2]) >
           12;
  };
  store_.toggleGrid(true);
  struct Row {
    int size;
    bool reachesEdges;
  };
  for (const Row row : {Row{10, false}, Row{50, true}, Row{25, true}}) {
    store_.setGridSize(row.size);
    const engine::Image image = frame();
    // The middle fifth (about five units across) is always grid; the outer band is ten units
    // or more from the origin.
    EXPECT_GT(count(image, lit, 0.4f, 0.6f), 0) << row.size;
    EXPECT_EQ(count(image, lit, 0.1f, 0.9f, false) > 0, row.reachesEdges) << row.size;
  }
}

TEST_F(OverlayFiguresTest, NormalsAndPivotMarkersAreDrawnOnlyWhenOn) {
  load("BoxInterleaved.glb");
  store_.toggleGrid(false);
  auto cyan = [](int r, int g, int b) { return r < 80 && g > 180 && b > 180; };
  auto blue = [](int r, int g, int b) { return r < 60 && g < 60 && b > 180; };
  auto green = [](int r, int g, int b) { return r < 60 && g > 180 && b < 60; };
  const engine::Image plain = frame();
  EXPECT_EQ(count(plain, cyan), 0);
  EXPECT_EQ(count(plain, blue), 0);

  store_.toggleNormals();
  const engine::Image normals = frame();
  // The cube's 24 vertex normals stick out of its corners, a tenth of a unit each.
  EXPECT_GT(count(normals, cyan), 10);
  EXPECT_GT(core_.lastDrawCalls(), 0);

  store_.toggleNormals();
  store_.togglePivots();
  const engine::Image pivots = frame();
  EXPECT_EQ(count(pivots, cyan), 0);
  EXPECT_GT(count(pivots, blue), 0);
  EXPECT_GT(count(pivots, green), 0);
}

// A hidden subtree shows nothing of itself: not its meshes, nor their boxes, normals, pivot
// markers or skeleton.
TEST_F(OverlayFiguresTest, HiddenMeshesDrawNoOverlays) {
  auto white = [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; };
  auto cyan = [](int r, int g, int b) { return r < 80 && g > 180 && b > 180; };
  auto blue = [](int r, int g, int b) { return r < 60 && g < 60 && b > 180; };
  // Everything under the root row, as the scene tree's eye on it hides it.
  auto hideAll = [&] {
    const auto outline = core_.outline();
    EXPECT_TRUE(outline);
    const std::vector<int> hidden = outline ? outline->nodesUnder({0}) : std::vector<int>{};
    EXPECT_GT(hidden.size(), core_.meshes().size()) << "the groups and joints go too";
    core_.setHiddenMeshes(hidden);
  };

  load("BoxInterleaved.glb");
  store_.toggleGrid(false);
  store_.toggleBounds(true);
  store_.toggleNormals(true);
  store_.togglePivots(true);
  const engine::Image shown = frame();
  ASSERT_GT(count(shown, white), 0);
  ASSERT_GT(count(shown, cyan), 0);
  ASSERT_GT(count(shown, blue), 0);
  hideAll();
  const engine::Image none = frame();
  EXPECT_EQ(count(none, white), 0) << "a hidden mesh's box";
  EXPECT_EQ(count(none, cyan), 0) << "a hidden mesh's normals";
  EXPECT_EQ(count(none, blue), 0) << "a hidden node's pivot";
  core_.setHiddenMeshes({});
  EXPECT_GT(count(frame(), white), 0) << "shown again";

  // The skeleton's orange, lit; the fox's own fur is not drawn once it is hidden.
  auto orange = [](int r, int g, int b) { return r > 100 && r > 2 * g && g > 10 && b < 40; };
  store_.toggleBounds(false);
  store_.toggleNormals(false);
  store_.togglePivots(false);
  load("Fox.glb");
  store_.toggleSkeleton(true);
  controller_->refresh();
  ASSERT_GT(count(frame(), orange), 0);
  hideAll();
  EXPECT_EQ(count(frame(), orange), 0) << "the skeleton of a hidden mesh";
}

TEST_F(OverlayFiguresTest, DrawCallsAndGpuMemoryMatchTheFilesCounts) {
  // GeodesicSphere93: 93 meshes of one primitive each, no material; plus the grid.
  load("GeodesicSphere93.glb");
  EXPECT_EQ(core_.lastDrawCalls(), 93 + 1);

  // DamagedHelmet: 14,556 vertices with position, normal, UV and (generated) tangent, 15,452
  // triangles with 32-bit indices, and five textures with their mipmap chains.
  load("DamagedHelmet.glb");
  EXPECT_EQ(core_.lastDrawCalls(), 1 + 1);
  const engine::Model& model = *core_.model();
  ASSERT_EQ(model.textures.size(), 5u);
  std::uint64_t expected = 14556ull * (12 + 12 + 8 + 16) + 15452ull * 3 * 4;
  for (const engine::Texture& t : model.textures) {
    std::uint64_t w = model.images[static_cast<std::size_t>(t.image)].width;
    std::uint64_t h = model.images[static_cast<std::size_t>(t.image)].height;
    ASSERT_GT(w * h, 0u);
    for (;;) {
      expected += w * h * 4;
      if (w == 1 && h == 1) break;
      w = std::max<std::uint64_t>(w / 2, 1);
      h = std::max<std::uint64_t>(h / 2, 1);
    }
  }
  EXPECT_EQ(core_.modelGpuBytes(), expected);
  store_.toggleBounds(true);
  core_.requestFrame();
  core_.renderFrame(now_ += 16);
  EXPECT_EQ(core_.lastDrawCalls(), 2 + 2);  // the boxes' hidden and visible edges
}

}  // namespace
}  // namespace ombrix
