// The interface loop's frame in steps: a change restarts it, a drag lets it finish.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/gl/EglHeadless.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

TEST(FrameStepsTest, AChangeRestartsTheOpenFrameAndADragLetsItFinish) {
  auto context = engine::gl::EglHeadless::create();
  if (!context) GTEST_SKIP() << context.error();
  ViewerCore core;
  ASSERT_TRUE(core.attachSurface(64, 48));
  InputFile fox;
  fox.name = "Fox.glb";
  fox.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / fox.name;
  core.loadModel(fox);
  core.waitForIdle();
  ASSERT_TRUE(core.model());
  double now = 0;
  core.renderFrame(now += 16);
  const auto first = core.takeScreenshot();
  const engine::OrbitCamera camera = *core.camera();
  auto turnTo = [&](double alpha) {
    core.setCameraView(alpha, camera.beta, camera.radius, camera.target);
  };
  // Steps until the next share is drawn: a step draws nothing while the driver still works on
  // the last one.
  auto nextShare = [&] {
    const auto before = core.frameProgress();
    for (int i = 0; i < 100000; ++i) {
      if (core.drawFrameStep(now += 16) || core.frameProgress() != before) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };

  // The Fox's 576 triangles in shares of 60.
  core.setFrameBudget(3 * 60);
  turnTo(camera.alpha + 0.5);
  ASSERT_FALSE(core.drawFrameStep(now += 16));
  const double share = core.frameProgress().value_or(0);
  EXPECT_GT(share, 0);
  EXPECT_TRUE(core.needsFrame());
  nextShare();
  EXPECT_GT(core.frameProgress().value_or(0), share);
  EXPECT_EQ(core.takeScreenshot(), first) << "the last picture stays until the new one is done";

  // Turned again mid-frame: the frame starts over from the new view.
  turnTo(camera.alpha + 1.2);
  ASSERT_FALSE(core.drawFrameStep(now += 16));
  EXPECT_EQ(core.frameProgress().value_or(0), share);
  // A drag goes on: the open frame goes on too, with the camera it started with.
  core.pointerDown(PointerButton::Left, 10, 10, false);
  core.pointerMove(30, 12);
  nextShare();
  EXPECT_GT(core.frameProgress().value_or(0), share);
  int steps = 0;
  while (!core.drawFrameStep(now += 16) && steps < 100000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++steps;
  }
  EXPECT_FALSE(core.frameProgress());
  const auto stepped = core.takeScreenshot();
  EXPECT_NE(stepped, first);

  // The same view drawn whole: the same picture.
  core.pointerUp(PointerButton::Left);
  turnTo(camera.alpha + 1.2);
  core.renderFrame(now += 16);
  EXPECT_EQ(core.takeScreenshot(), stepped);
}

}  // namespace
}  // namespace ombrix
