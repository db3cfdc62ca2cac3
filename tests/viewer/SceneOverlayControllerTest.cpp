// The overlay controller's rules against a real store and viewer core on a headless context.
#include "viewer/SceneOverlayController.h"

#include <gtest/gtest.h>

#include "engine/ImageDecoder.h"
#include "engine/gl/EglHeadless.h"
#include "viewer/UvChecker.h"

namespace ombrix {
namespace {

using engine::gl::DiagnosticChannel;
using Kind = engine::gl::MeshAppearance::Kind;

// Sets up a store, a viewer core and the controller that joins them on a headless GL context.
// Tests write to store_ or core_, then check the core's settings, the rule names from lastRules(),
// or pixels decoded from a screenshot. Store changes show in the core without another call,
// whereas a load is followed by refresh(). controller_ is declared after the store and core it is
// built on, and context_ before them all, so destruction runs from the controller back to the GL
// context.
class SceneOverlayControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    // The controller is built while the core has no surface, so the refresh() after
    // attachSurface() is the first call that can find a scene.
    controller_ = std::make_unique<SceneOverlayController>(store_, core_);
    ASSERT_TRUE(core_.attachSurface(32, 32));
    controller_->refresh();
  }

  // Loads a corpus model and returns once it is in place. refresh() runs right after the request
  // and again after waitForIdle(), so the controller also sees the finished meshes.
  void load(const char* name) {
    InputFile f;
    f.name = name;
    f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name;
    core_.loadModel(f);
    controller_->refresh();
    core_.waitForIdle();
    controller_->refresh();
  }

  // Draws a frame and returns the RGBA of its first pixel. The PNG keeps alpha, so a transparent
  // background reads {0, 0, 0, 0}. The grid stays off afterwards.
  std::array<int, 4> background() {
    core_.toggleGrid(false);  // the grid would cover the corner
    core_.renderFrame(now_ += 16);
    auto image = engine::decodeImage(*core_.takeScreenshot(), {});
    const auto* p = image->rgba.data();  // a corner: no model there
    return {p[0], p[1], p[2], p[3]};
  }

  engine::gl::MeshAppearance look(int n) {
    auto appearance = core_.meshAppearance(n);
    EXPECT_TRUE(appearance) << n;
    // EXPECT_TRUE does not end the test, so a mesh without an appearance falls back to a default
    // one here instead of an empty optional being read.
    return appearance.value_or(engine::gl::MeshAppearance{});
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  OmbrixViewerStore store_;
  ViewerCore core_;
  std::unique_ptr<SceneOverlayController> controller_;
  double now_ = 0;
};

// A second controller over a live scene runs its rules on construction. The list comparison is
// exact, so order counts as much as membership.
TEST_F(SceneOverlayControllerTest, RulesRunInTheirOrderWhenTheSceneArrives) {
  // SetUp's refresh was the scene's arrival; the view mode and culling rules wait for meshes.
  SceneOverlayController fresh(store_, core_);
  EXPECT_EQ(fresh.lastRules(),
            (std::vector<std::string>{"grid", "gridSize", "axes", "skeleton", "bounds", "normals",
                                      "pivots", "wireframeOverlay", "viewMode", "culling", "preset",
                                      "custom", "transparency", "lights", "image", "environment"}));
  store_.toggleAxes();
  EXPECT_EQ(fresh.lastRules(), std::vector<std::string>{"axes"});
  EXPECT_TRUE(core_.frameSettings().axes);
  store_.setGridSize(10);
  EXPECT_EQ(fresh.lastRules(), std::vector<std::string>{"gridSize"});
  EXPECT_EQ(core_.gridSize(), 10);
  store_.setGridSize(-5);  // a size the grid cannot have is held to the smallest
  EXPECT_EQ(core_.gridSize(), 1);
  // lastRules() holds the latest run only: after these two changes it names pivots, and normals is
  // checked through the frame settings.
  store_.toggleNormals();
  store_.togglePivots();
  EXPECT_EQ(fresh.lastRules(), std::vector<std::string>{"pivots"});
  EXPECT_TRUE(core_.frameSettings().normals);
  EXPECT_TRUE(core_.frameSettings().pivots);
  store_.toggleWireframeOverlay();
  EXPECT_EQ(fresh.lastRules(), std::vector<std::string>{"wireframeOverlay"});
  EXPECT_TRUE(core_.frameSettings().wireframeOverlay);
  // Every background rule and the lights read the preset; its exposure reaches the image stage.
  store_.setPreset("studio");
  EXPECT_EQ(fresh.lastRules(), (std::vector<std::string>{"preset", "custom", "transparency",
                                                         "lights", "image", "environment"}));
}

// The rows share one store, so each expectation builds on the rows before it. Red comes back when
// transparency ends, so the custom colour outlasts it. After the later "studio" row the same
// toggle returns {46, 46, 51, 255}, so choosing a preset drops the custom colour. Reordering rows
// changes what they prove.
TEST_F(SceneOverlayControllerTest, BackgroundFollowsPresetCustomColourAndTransparency) {
  struct Row {
    std::function<void()> change;
    std::array<int, 4> expected;
  };
  const Row rows[] = {
      {[] {}, {10, 10, 11, 255}},
      {[&] { store_.setPreset("studio"); }, {46, 46, 51, 255}},
      {[&] { store_.setPreset("outdoor"); }, {140, 166, 204, 255}},
      {[&] { store_.setBackgroundColor("#ff0000"); }, {255, 0, 0, 255}},
      {[&] { store_.setBackgroundTransparent(true); }, {0, 0, 0, 0}},
      {[&] { store_.setBackgroundTransparent(false); }, {255, 0, 0, 255}},
      {[&] { store_.setBackgroundColor("#12"); }, {255, 0, 0, 255}},      // too short: unchanged
      {[&] { store_.setBackgroundColor("#zz0000"); }, {255, 0, 0, 255}},  // not hex: unchanged
      {[&] { store_.setPreset("studio"); }, {46, 46, 51, 255}},
      {[&] { store_.setBackgroundTransparent(true); }, {0, 0, 0, 0}},
      {[&] { store_.setBackgroundTransparent(false); }, {46, 46, 51, 255}},
  };
  int i = 0;
  for (const Row& row : rows) {
    row.change();
    EXPECT_EQ(background(), row.expected) << "row " << i++;
  }
}

// These changes go straight to the core, not through the store. "dark" must bring back both the
// background and the hemisphere intensity recorded at the start.
TEST_F(SceneOverlayControllerTest, ToolbarEnvironmentCyclesBackToTheStart) {
  const auto start = background();
  const float hemi = core_.lighting().hemi.intensity;
  core_.setEnvironment("studio");
  EXPECT_EQ(background(), (std::array<int, 4>{46, 46, 51, 255}));
  EXPECT_FLOAT_EQ(core_.lighting().hemi.intensity, 1.0f);
  EXPECT_FLOAT_EQ(core_.lighting().directional[0].intensity, 1.2f);
  core_.setEnvironment("outdoor");
  core_.setEnvironment("sunset");  // unknown: nothing
  EXPECT_EQ(background(), (std::array<int, 4>{140, 166, 204, 255}));
  core_.setEnvironment("dark");
  EXPECT_EQ(background(), start);
  EXPECT_FLOAT_EQ(core_.lighting().hemi.intensity, hemi);
}

TEST_F(SceneOverlayControllerTest, GridFollowsWhicheverWroteLast) {
  core_.toggleGrid(false);  // the toolbar
  EXPECT_FALSE(core_.gridVisible());
  store_.toggleGrid(false);  // the store's value did not change: nothing runs
  EXPECT_FALSE(core_.gridVisible());
  store_.toggleGrid(true);
  EXPECT_TRUE(core_.gridVisible());
}

TEST_F(SceneOverlayControllerTest, ViewModesAssignDiagnosticMaterialsAndRestoreOwnOnes) {
  store_.setViewMode("uv");  // before a model: nothing to do
  load("AlphaBlend.glb");    // the new meshes show the checker at once
  ASSERT_EQ(core_.meshes().size(), 2u);
  const int a = core_.meshes()[0];
  EXPECT_EQ(look(a).kind, Kind::Diagnostic);
  EXPECT_EQ(look(a).channel, DiagnosticChannel::UvChecker);
  EXPECT_EQ(look(a).name, "uvMat_" + core_.model()->nodes[static_cast<std::size_t>(a)].name);

  // Wireframe is a flag on the mesh's own material, not a diagnostic one, so leaving "uv" must
  // first put the own material back. "shaded" then has to clear the flag.
  store_.setViewMode("wireframe");
  for (int n : core_.meshes()) {
    EXPECT_EQ(look(n).kind, Kind::Own);
    EXPECT_TRUE(core_.currentMaterialState(n)->wireframe);
  }
  store_.setViewMode("shaded");
  for (int n : core_.meshes()) EXPECT_FALSE(core_.currentMaterialState(n)->wireframe);

  // Culling acts on whatever material a mesh carries: diagnostic materials cull again, own
  // materials keep the flag last set on them.
  store_.toggleBackfaceCulling(false);
  EXPECT_FALSE(core_.currentMaterialState(a)->backFaceCulling);
  store_.setViewMode("normals");
  EXPECT_TRUE(core_.currentMaterialState(a)->backFaceCulling);
  store_.setViewMode("shaded");
  EXPECT_FALSE(core_.currentMaterialState(a)->backFaceCulling);

  store_.setViewMode("sparkles");  // unknown ids are "shaded"
  EXPECT_EQ(look(a).kind, Kind::Own);
}

TEST_F(SceneOverlayControllerTest, MeshesWithoutOwnMaterialGetNoChannelThatNeedsOne) {
  load("BoxVertexColors.glb");
  const int n = core_.meshes()[0];
  // A node's material index is negative when it has none. Reading it from the model lets the
  // expectations hold for either kind of file.
  const bool hasMaterial = core_.model()->nodes[static_cast<std::size_t>(n)].material >= 0;
  store_.setViewMode("metallic");
  EXPECT_EQ(look(n).kind, hasMaterial ? Kind::Diagnostic : Kind::Own);
  store_.setViewMode("ao");  // every mesh
  EXPECT_EQ(look(n).kind, Kind::Diagnostic);
  EXPECT_EQ(look(n).channel, DiagnosticChannel::Occlusion);
  store_.setViewMode("shaded");
  EXPECT_EQ(look(n).kind, hasMaterial ? Kind::Own : Kind::Default);
}

TEST_F(SceneOverlayControllerTest, SkeletonTakesTheOverlaySettingsColour) {
  core_.resize(128, 96);
  store_.toggleSkeleton(true);
  load("Fox.glb");
  auto greenPixels = [&] {
    core_.renderFrame(now_ += 16);
    auto image = engine::decodeImage(*core_.takeScreenshot(), {});
    int count = 0;
    for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
      const int r = image->rgba[i], g = image->rgba[i + 1], b = image->rgba[i + 2];
      // Green must beat red and blue by more than 60. "#00ff00" passes with 255 against 0;
      // "#ff6600" fails, since its green is 102 and its red 255.
      count += g > r + 60 && g > b + 60;
    }
    return count;
  };
  EXPECT_EQ(greenPixels(), 0);  // "#ff6600"
  store_.updateOverlaySettings({.skeletonColor = "#00ff00"});
  EXPECT_EQ(controller_->lastRules(), std::vector<std::string>{"skeleton"});
  EXPECT_GT(greenPixels(), 20);
  store_.updateOverlaySettings({.skeletonColor = "#0f0"});  // no colour: the default one
  EXPECT_EQ(greenPixels(), 0);
}

// Read with 64-pixel cells, the samples are magenta where column plus row is even: (300, 300) is
// column 4, row 4. (100, 32) is column 1, row 0, an odd sum, hence black.
TEST(UvCheckerTest, CellsAndCornerLabels) {
  const engine::Image image = makeUvChecker();
  ASSERT_EQ(image.width, 512u);
  ASSERT_EQ(image.height, 512u);
  auto px = [&](int x, int y) {
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * 512 + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(px(32, 100), (std::array<int, 3>{0, 0, 0}));  // column 0, row 1
  EXPECT_EQ(px(100, 100), (std::array<int, 3>{255, 0, 255}));
  EXPECT_EQ(px(100, 32), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(px(300, 300), (std::array<int, 3>{255, 0, 255}));
  // Each label puts white pixels in its box above the baseline.
  const std::pair<int, int> labels[] = {{10, 50}, {432, 50}, {10, 492}, {432, 492}};
  for (auto [x0, baseline] : labels) {
    // The sampled cells are black or magenta, so pure white marks lettering. Each box holds 60 x
    // 32 = 1920 pixels, of which more than 100 must be white; for baseline 50 it spans rows 18 to
    // 49.
    int white = 0;
    for (int y = baseline - 32; y < baseline; ++y)
      for (int x = x0; x < x0 + 60; ++x) white += px(x, y) == std::array<int, 3>{255, 255, 255};
    EXPECT_GT(white, 100) << x0 << "," << baseline;
  }
}

}  // namespace
}  // namespace ombrix
