// The camera controller between the store's camera state and the core's live camera.
#include "viewer/CameraController.h"

#include <gtest/gtest.h>

#include "engine/gl/EglHeadless.h"

namespace ombrix {
namespace {

class CameraControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    ASSERT_TRUE(core_.attachSurface(32, 32));
    controller_ = std::make_unique<CameraController>(store_, core_);
    writes_ = store_.subscribe([](const StoreState& s) { return s.cameraState; },
                               [this](const auto&) { ++changes_; });
  }

  // Frames until nothing moves, then the controller's turn, as the window does it.
  void settle() {
    for (int i = 0; i < 500 && (core_.needsFrame() || controller_->flying()); ++i) {
      controller_->advance(now_ += 16);
      core_.renderFrame(now_);
    }
    controller_->update();
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  OmbrixViewerStore store_;
  ViewerCore core_;
  std::unique_ptr<CameraController> controller_;
  Subscription writes_;
  int changes_ = 0;
  double now_ = 0;
};

TEST_F(CameraControllerTest, StoreRequestsMoveTheCamera) {
  settle();
  EXPECT_EQ(changes_, 0);  // both start at the same place: nothing to write
  store_.applyPreset("top");
  const engine::OrbitCamera& cam = *core_.camera();
  settle();
  EXPECT_DOUBLE_EQ(cam.alpha, kPi / 2);
  EXPECT_DOUBLE_EQ(cam.beta, 0.01);
  store_.setCameraState({.radius = 3, .target = Vec3{1, 2, 3}});
  settle();
  EXPECT_EQ(cam.radius, 3);
  EXPECT_EQ(cam.target, glm::dvec3(1, 2, 3));
  changes_ = 0;
  settle();
  EXPECT_EQ(changes_, 0);  // a request carried out is not written back

  // Beyond the camera's limit: the camera stops there and the store is told where, once.
  store_.setCameraState({.radius = 1000});
  changes_ = 0;
  settle();
  EXPECT_EQ(cam.radius, 100);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(store_.state().cameraState->radius, 100);
  EXPECT_FALSE(core_.needsFrame());  // the write did not come back as a request
}

TEST_F(CameraControllerTest, TheCameraIsWrittenBackOnceItComesToRest) {
  settle();
  core_.pointerDown(PointerButton::Left, 0, 0, false);
  core_.pointerMove(80, 30);
  core_.pointerUp(PointerButton::Left);
  core_.renderFrame(now_ += 16);
  controller_->update();
  EXPECT_EQ(changes_, 0);  // still moving
  settle();
  EXPECT_EQ(changes_, 1);
  const engine::OrbitCamera& cam = *core_.camera();
  EXPECT_EQ(store_.state().cameraState->alpha, cam.alpha);
  EXPECT_EQ(store_.state().cameraState->beta, cam.beta);
  EXPECT_FALSE(core_.needsFrame());
  controller_->update();
  EXPECT_EQ(changes_, 1);

  // A model's framing is the camera's too.
  InputFile f;
  f.name = "Fox.glb";
  f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / f.name;
  core_.loadModel(f);
  core_.waitForIdle();
  settle();
  EXPECT_EQ(store_.state().cameraState->radius, 6);
  EXPECT_EQ(store_.state().cameraState->target.y, cam.target.y);
}

TEST_F(CameraControllerTest, EveryPresetFliesTheCameraToItsAngles) {
  settle();
  const engine::OrbitCamera& cam = *core_.camera();
  for (const ViewPreset& preset : kViewPresets) {
    SCOPED_TRACE(std::string(preset.name));
    store_.applyPreset(preset.name);
    settle();
    EXPECT_NEAR(cam.alpha, preset.alpha, 1e-12);
    EXPECT_NEAR(cam.beta, preset.beta, 1e-12);
    EXPECT_EQ(cam.radius, 5);
  }
}

TEST_F(CameraControllerTest, AFlightIsEasedOverItsTimeAndGoesTheShortWayRound) {
  settle();
  const engine::OrbitCamera& cam = *core_.camera();
  // From pi/4 to "back" (-pi/2) and a radius of 7; alpha asked many turns away.
  store_.setCameraState({.alpha = -kPi / 2 + 6 * kPi, .radius = 7});
  controller_->advance(1000);
  EXPECT_TRUE(controller_->flying());
  EXPECT_EQ(cam.radius, 5);  // the first step is the start
  controller_->advance(1000 + CameraController::kFlightMs / 2);
  EXPECT_NEAR(cam.radius, 6, 1e-9);  // half way in time is half way (the curve is symmetric)
  EXPECT_NEAR(cam.alpha, (kPi / 4 - kPi / 2) / 2, 1e-9);  // not through the turns
  controller_->advance(1000 + CameraController::kFlightMs / 4);
  EXPECT_LT(cam.radius, 5.5);  // slow at the start
  controller_->advance(1000 + CameraController::kFlightMs);
  EXPECT_FALSE(controller_->flying());
  EXPECT_EQ(cam.alpha, -kPi / 2 + 6 * kPi);  // ends exactly as asked
  EXPECT_EQ(cam.radius, 7);
  changes_ = 0;
  settle();
  EXPECT_EQ(changes_, 0);

  // Pressing on the view ends a flight where it is; the camera's rest is written back.
  store_.setCameraState({.radius = 9});
  controller_->advance(2000);
  controller_->advance(2000 + CameraController::kFlightMs / 2);
  core_.pointerDown(PointerButton::Left, 0, 0, false);
  controller_->advance(2000 + CameraController::kFlightMs);
  EXPECT_FALSE(controller_->flying());
  EXPECT_NEAR(cam.radius, 8, 1e-9);
  core_.pointerUp(PointerButton::Left);
  settle();
  EXPECT_NEAR(store_.state().cameraState->radius, 8, 1e-9);
}

TEST_F(CameraControllerTest, ABookmarkSavedAfterOrbitingBringsThatViewBack) {
  settle();
  const engine::OrbitCamera& cam = *core_.camera();
  auto orbit = [&](double dx, double dy) {
    core_.pointerDown(PointerButton::Left, 0, 0, false);
    core_.pointerMove(dx, dy);
    core_.pointerUp(PointerButton::Left);
    settle();
  };
  orbit(120, -40);
  core_.wheel(3);
  settle();
  const engine::OrbitCamera saved = cam;
  store_.addBookmark("View 1");
  orbit(-300, 90);
  ASSERT_GT(std::abs(cam.alpha - saved.alpha), 0.5) << "the orbit did not move the camera";
  store_.applyBookmark(store_.state().bookmarks->front().id);
  settle();
  EXPECT_NEAR(cam.alpha, saved.alpha, 1e-6);
  EXPECT_NEAR(cam.beta, saved.beta, 1e-6);
  EXPECT_NEAR(cam.radius, saved.radius, 1e-6);
  EXPECT_NEAR(glm::distance(cam.target, saved.target), 0, 1e-6);
}

TEST_F(CameraControllerTest, ProjectionAndControlSettingsReachTheCamera) {
  store_.toggleOrthographic();
  store_.updateSettings({.wheelPrecision = 20, .inertia = 0.5, .lowerRadiusLimit = 2});
  settle();
  const engine::OrbitCamera& cam = *core_.camera();
  EXPECT_TRUE(cam.orthographic);
  EXPECT_EQ(cam.wheelPrecision, 20);
  EXPECT_EQ(cam.inertia, 0.5);
  EXPECT_EQ(cam.lowerRadiusLimit, 2);
  EXPECT_EQ(cam.upperRadiusLimit, 100);
  // The orthographic view shows at the target what the perspective one showed there.
  const glm::dmat4 ortho = cam.projectionMatrix(1);
  EXPECT_NEAR(ortho[1][1], 1 / (cam.radius * std::tan(cam.fov / 2)), 1e-12);
  store_.toggleOrthographic();
  EXPECT_FALSE(cam.orthographic);
}

TEST(CameraFlightCurve, RunsFromZeroToOneGentlyAtBothEnds) {
  EXPECT_EQ(CameraController::ease(0), 0);
  EXPECT_EQ(CameraController::ease(1), 1);
  EXPECT_EQ(CameraController::ease(0.5), 0.5);
  EXPECT_LT(CameraController::ease(0.1), 0.1);
  EXPECT_GT(CameraController::ease(0.9), 0.9);
  EXPECT_EQ(CameraController::ease(2), 1);
}

}  // namespace
}  // namespace ombrix
