// The interface loop's frame in steps: a change restarts it, a drag lets it finish.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/gl/EglHeadless.h"
#include "viewer/EngineAnimationGroup.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

InputFile corpusModel(const std::string& name) {
  InputFile f;
  f.name = name;
  f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name;
  return f;
}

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

TEST(FrameStepsTest, ASlowFrameShowsTheClipWhereItStandsWhenTheFrameIsComplete) {
  auto context = engine::gl::EglHeadless::create();
  if (!context) GTEST_SKIP() << context.error();
  ViewerCore core;
  ASSERT_TRUE(core.attachSurface(64, 48));
  core.loadModel(corpusModel("Fox.glb"));
  core.waitForIdle();
  ASSERT_FALSE(core.animationGroups().empty());
  const auto& group = *core.animationGroups()[0];
  core.playAnimation(0, true);
  // Shares of a fixed size (no time given): every frame takes the same number of turns.
  core.setFrameBudget(3 * 60);
  double now = 1000;
  std::optional<double> shownBefore;
  double durations = 0, last = 0, openedAt = 0;
  int completed = 0;
  while (completed < 4) {
    const bool opened = core.frameTimes().openSinceMs.has_value();
    const bool done = core.drawFrameStep(now += 16);
    if (!opened) openedAt = now;
    // The clip's time (what the timeline shows) moves every turn, frame or no frame.
    const auto shown = group.currentFrame();
    ASSERT_TRUE(shown);
    if (shownBefore) {
      EXPECT_NE(*shown, *shownBefore) << "turn at " << now;
    }
    shownBefore = shown;
    if (!done) {
      EXPECT_TRUE(core.frameTimes().openSinceMs);
      continue;
    }
    ++completed;
    last = now - openedAt;
    durations += last;
    EXPECT_GT(last, 16) << "the frame took several turns";
    // From the second frame on, the pose drawn is the one for the time the frame completed.
    if (completed >= 2) {
      ASSERT_TRUE(group.posedFrame());
      EXPECT_NEAR(*group.posedFrame(), *shown, 1e-6) << "frame " << completed;
    }
  }
  const ViewerCore::FrameTimes times = core.frameTimes();
  EXPECT_EQ(times.completed, 4u);
  EXPECT_DOUBLE_EQ(times.drawingMs, durations);
  EXPECT_DOUBLE_EQ(times.lastMs, last);

  // Between frames the time moves without posing the model.
  const double posed = *group.posedFrame();
  core.advanceClock(now + 100);
  EXPECT_EQ(*group.posedFrame(), posed);
  EXPECT_NE(*group.currentFrame(), *shownBefore);
}

TEST(FrameStepsTest, AFrameBoundByItsPixelsIsDrawnInBandsSizedByTheirTime) {
  auto context = engine::gl::EglHeadless::create();
  if (!context) GTEST_SKIP() << context.error();
  ViewerCore core;
  ASSERT_TRUE(core.attachSurface(200, 160));
  core.loadModel(corpusModel("BoxVertexColors.glb"));
  core.waitForIdle();
  ASSERT_TRUE(core.model());
  double now = 0;
  core.renderFrame(now += 16);
  const engine::OrbitCamera camera = *core.camera();
  // Turns the camera and draws the frame to its end; the turns it took.
  auto frame = [&](double alpha) {
    core.setCameraView(alpha, camera.beta, camera.radius, camera.target);
    for (int steps = 1; steps < 100000; ++steps)
      if (core.drawFrameStep(now += 16)) return steps;
    return 0;
  };
  // The model's few vertices are far under the budget: only the pixels can bound a step.
  // Asked for steps no machine can draw, the bands shrink to the least height (8 rows) and are
  // drawn in the most tiles side by side that are 64 pixels wide (3 of the 200).
  core.setFrameBudget(3 * 40'000, 1e-3);
  frame(camera.alpha + 0.2);
  const int narrow = frame(camera.alpha + 0.4);
  // (That the bands give the whole frame's picture is the renderer's test.)
  EXPECT_EQ(narrow, 160 / 8 * 3 + 1) << "tiles of 8 rows, 3 to a band, then the resolve";
  // Given all the time in the world, they grow to the whole frame: one band and the resolve.
  core.setFrameBudget(3 * 40'000, 1e6);
  for (int i = 0; i < 4; ++i) frame(camera.alpha + 0.1 * i);
  EXPECT_EQ(frame(camera.alpha + 0.5), 2);
}

}  // namespace
}  // namespace ombrix
