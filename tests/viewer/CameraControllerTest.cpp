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
    for (int i = 0; i < 500 && core_.needsFrame(); ++i) core_.renderFrame(now_ += 16);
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
  EXPECT_DOUBLE_EQ(cam.alpha, kPi / 2);
  EXPECT_DOUBLE_EQ(cam.beta, 0.01);
  store_.setCameraState({.radius = 3, .target = Vec3{1, 2, 3}});
  EXPECT_EQ(cam.radius, 3);
  EXPECT_EQ(cam.target, glm::dvec3(1, 2, 3));
  changes_ = 0;
  settle();
  EXPECT_EQ(changes_, 0);  // a request carried out is not written back

  // Beyond the camera's limit: the camera stops there and the store is told where, once.
  store_.setCameraState({.radius = 1000});
  EXPECT_EQ(cam.radius, 100);
  changes_ = 0;
  settle();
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

}  // namespace
}  // namespace ombrix
