/*
 * Drives the splash sequence with a hand-set clock and checks its progress, status texts, fade and
 * final request. Whole runs go through simulate, which plays frames at a fixed rate and records
 * when things happen; other tests call the step functions directly or set the clock to chosen
 * moments. State advances only through frame(), while opacity, scale and fill are asked for at a
 * given time. Because smoothing is applied once per frame, the expected percentages depend on the
 * frame rate.
 */
#include "host/SplashSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ombrix::host {
namespace {

struct Change {
  double atMs;
  std::string status;
};

// Times are milliseconds since start. Zero stands for "not seen yet", which works because neither
// ready nor the fade can come at the first frame.
struct SplashRun {
  std::vector<Change> changes;  // status changes after the first frame
  double lastComputed = 0;      // the smoothed value the ready frame computed
  double readyMs = 0, fadeMs = 0, finishMs = 0;
  int finishRequests = 0;
};

// Frames as a display delivers them: the first right after start, then one per refresh.
SplashRun simulate(double fps, double untilMs = 4000) {
  ManualClock clock(1000);  // any start reading: only differences count
  SplashRun run;
  SplashSequence seq(clock, GraphicsBackend::OpenGL, [&] {
    ++run.finishRequests;
    run.finishMs = clock.nowMs() - 1000;
  });
  seq.start();
  std::string status(seq.status());
  for (double t = 0; t <= untilMs; t += 1000.0 / fps) {
    clock.set(1000 + t);
    seq.frame();
    // The ready text is left out here and checked below, and the starting text is only the
    // reference, so a full run records five changes.
    if (seq.status() != status && seq.phase() == SplashSequence::Phase::Progressing) {
      status = seq.status();
      run.changes.push_back({t, status});
    }
    if (seq.phase() == SplashSequence::Phase::Ready && run.readyMs == 0) {
      run.readyMs = t;
      // The shown value is already 100 at this point; progress() still gives the smoothed value
      // behind it.
      run.lastComputed = seq.progress();
      EXPECT_EQ(seq.shownPercent(), 100);
      EXPECT_EQ(seq.status(), "Ready!");
    }
    if (seq.fadeStartMs() && run.fadeMs == 0) run.fadeMs = *seq.fadeStartMs() - 1000;
  }
  return run;
}

TEST(SplashSequence, SixtyFramesPerSecond) {
  SplashRun run = simulate(60);
  // Times are those of the frames, rounded. At frame 28 (466.7 ms) the target is 18.7 and the
  // smoothed value about 14.9, which rounds to 15 and reaches the second status.
  const std::pair<double, const char*> expected[] = {{467, "Loading engine..."},
                                                     {967, "Preparing OpenGL..."},
                                                     {1467, "Setting up renderer..."},
                                                     {1967, "Loading assets..."},
                                                     {2333, "Almost ready..."}};
  ASSERT_EQ(run.changes.size(), std::size(expected));
  for (std::size_t i = 0; i < run.changes.size(); ++i) {
    EXPECT_NEAR(run.changes[i].atMs, expected[i].first, 1) << expected[i].second;
    EXPECT_EQ(run.changes[i].status, expected[i].second);
  }
  // The frame just after 2500 ms computes 97 % and shows 100 % instead.
  EXPECT_GT(run.readyMs, 2500);
  EXPECT_LT(run.readyMs, 2500 + 1000.0 / 60);
  EXPECT_EQ(roundHalfUp(run.lastComputed), 97);
  // Pause, fade, request: each one-shot runs on the first refresh at or after its moment.
  EXPECT_GE(run.fadeMs, run.readyMs + 300);
  EXPECT_LT(run.fadeMs, run.readyMs + 300 + 1000.0 / 60);
  EXPECT_GE(run.finishMs, run.fadeMs + 400);
  EXPECT_LT(run.finishMs, run.fadeMs + 400 + 1000.0 / 60);
  // 2500 ms of progress, 300 of pause and 400 of fade are the least the splash can take.
  EXPECT_GE(run.finishMs, 3200);
  EXPECT_EQ(run.finishRequests, 1);
}

TEST(SplashSequence, ThirtyFramesPerSecond) {
  SplashRun run = simulate(30);
  ASSERT_EQ(run.changes.size(), 5u);
  EXPECT_EQ(run.changes.back().status, "Almost ready...");
  // Each frame closes 15 % of the gap, so the value trails the target by about 5.7 frames of
  // growth: 3.8 points at 60 frames per second but 7.6 at 30, hence 92 here.
  EXPECT_EQ(roundHalfUp(run.lastComputed), 92);
  EXPECT_GE(run.finishMs, 3200);
  // Ready, fade and request each wait for a frame, so each can add up to one frame of delay.
  EXPECT_LT(run.finishMs, 3200 + 3 * 1000.0 / 30);
  EXPECT_EQ(run.finishRequests, 1);
}

TEST(SplashSequence, LateFrameUsesTheRealElapsedTime) {
  auto first = splashProgressStep(0, 100);               // target 4: 0.6
  auto late = splashProgressStep(first.progress, 1100);  // the target jumps to 44
  EXPECT_NEAR(late.progress, 0.6 + (44 - 0.6) * 0.15, 1e-9);
  // 0.6 + 43.4 * 0.15 = 7.11, shown as 7: one late frame takes one smoothing step, however long
  // the gap was.
  EXPECT_EQ(late.shown, 7);
  EXPECT_EQ(late.statusRow, 0u);
  EXPECT_FALSE(late.ready);

  auto last = splashProgressStep(90, 2500);
  EXPECT_NEAR(last.progress, 91.5, 1e-9);
  // At 2500 ms the shown value is forced to 100, although smoothing has only reached 91.5.
  EXPECT_EQ(last.shown, 100);
  EXPECT_EQ(kSplashStatuses[last.statusRow].text, "Ready!");
  EXPECT_TRUE(last.ready);
}

TEST(SplashSequence, StatusIsTheHighestThresholdReached) {
  // Values on both sides of a threshold pin down that reaching it is enough.
  const std::pair<int, const char*> cases[] = {
      {0, "Initializing..."},    {14, "Initializing..."},     {15, "Loading engine..."},
      {34, "Loading engine..."}, {35, "Preparing OpenGL..."}, {89, "Loading assets..."},
      {90, "Almost ready..."},   {99, "Almost ready..."},     {100, "Ready!"}};
  for (const auto& [shown, text] : cases)
    EXPECT_EQ(splashStatusText(splashStatusRow(shown), GraphicsBackend::OpenGL), text) << shown;
  // The backend step names whichever backend the windows draw with.
  EXPECT_EQ(splashStatusText(splashStatusRow(40), GraphicsBackend::Vulkan), "Preparing Vulkan...");
  EXPECT_EQ(roundHalfUp(14.5), 15);
  EXPECT_EQ(roundHalfUp(14.49), 14);
}

TEST(SplashSequence, CardFadesAndShrinksAfterReady) {
  ManualClock clock;
  // No callback is needed, since the last frame runs at 2800 and the request is due only after the
  // fade, at 3200.
  SplashSequence seq(clock, GraphicsBackend::OpenGL, nullptr);
  seq.start();
  EXPECT_DOUBLE_EQ(seq.contentOpacity(0), 0);
  EXPECT_DOUBLE_EQ(seq.contentOffsetY(0), 20);
  EXPECT_NEAR(seq.contentOpacity(800), 1, 1e-9);
  clock.set(2500);
  seq.frame();
  // The pause of 300 ms after ready ends here, and the fade starts only when a frame notices it.
  clock.set(2800);
  seq.frame();
  ASSERT_TRUE(seq.fadeStartMs());
  EXPECT_DOUBLE_EQ(seq.cardOpacity(2800), 1);
  EXPECT_GT(seq.cardOpacity(3000), 0);
  // 3000 is half of the fade from 2800 to 3200.
  EXPECT_LT(seq.cardOpacity(3000), 0.5);  // ease-out: most of the change comes early
  EXPECT_NEAR(seq.cardOpacity(3200), 0, 1e-9);
  EXPECT_NEAR(seq.cardScale(3200), 0.95, 1e-9);
  EXPECT_NEAR(seq.cardScale(9000), 0.95, 1e-9);  // it stays so
}

TEST(SplashSequence, FillEasesToEachNewValue) {
  ManualClock clock;
  SplashSequence seq(clock, GraphicsBackend::OpenGL, nullptr);
  seq.start();
  clock.set(1000);
  // The target at 1000 ms is 40, and one step from 0 gives 40 * 0.15 = 6. The fill then takes 150
  // ms to get there, so 1075 is its half time.
  seq.frame();  // shown 6
  ASSERT_EQ(seq.shownPercent(), 6);
  EXPECT_DOUBLE_EQ(seq.fillPercent(1000), 0);
  const double mid = seq.fillPercent(1075);
  EXPECT_GT(mid, 3);  // ease-out: past the half-way point at half time
  EXPECT_LT(mid, 6);
  EXPECT_DOUBLE_EQ(seq.fillPercent(1150), 6);
}

}  // namespace
}  // namespace ombrix::host
