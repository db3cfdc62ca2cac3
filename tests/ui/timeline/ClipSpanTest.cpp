// The player bar's arithmetic: time texts, where a press on the track lands, steps, loop modes.
#include "ui/timeline/ClipSpan.h"

#include <gtest/gtest.h>

#include <limits>

namespace ombrix::ui::timeline {
namespace {

TEST(FormatFramesTest, RealSecondsAtTheEnginesRate) {
  const std::pair<double, const char*> rows[] = {
      {0, "0:00"},
      {59, "0:59"},
      {60, "1:00"},
      {119, "1:59"},
      {120, "2:00"},
      {59.9, "0:59"},
      {3600, "1:00:00"},
      {3659, "1:00:59"},
      {216000, "60:00:00"},
      {-5, "0:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00"},
  };
  for (const auto& [frames, text] : rows) EXPECT_EQ(formatFrames(frames), text) << frames;
  // Another rate keeps the same form.
  EXPECT_EQ(formatFrames(45, 30), "1:15");
  EXPECT_EQ(formatFrames(1845, 30), "1:01:15");
}

TEST(FormatFramesTest, SpeedsInShortestForm) {
  EXPECT_EQ(speedText(0.25), "0.25x");
  EXPECT_EQ(speedText(1), "1x");
  EXPECT_EQ(speedText(1.5), "1.5x");
}

AnimationClip clip(double start, double end, double total, double ratio = 1) {
  AnimationClip c;
  c.actualStart = start;
  c.actualEnd = end;
  c.totalFrames = total;
  c.timingCorrectionRatio = ratio;
  return c;
}

TEST(ClipSpanTest, SeeksLandOnWholeShownFramesOfTheKeyRange) {
  struct Case {
    const char* what;
    AnimationClip clip;
    double fraction;
    double frame;
  };
  const Case cases[] = {
      {"left end", clip(10, 55, 45), 0, 10},
      {"right end", clip(10, 55, 45), 1, 55},
      {"beyond either end", clip(10, 55, 45), 1.7, 55},
      {"before the left end", clip(10, 55, 45), -0.2, 10},
      {"half a frame rounds up", clip(0, 45, 45), 0.5, 23},  // 22.5
      {"a half of an even clip", clip(0, 120, 120), 0.5, 60},
      // 120 key frames played in 96: a shown frame is 1.25 key frames.
      {"corrected: right end is the last key", clip(0, 120, 96, 1.25), 1, 120},
      {"corrected: half", clip(0, 120, 96, 1.25), 0.5, 60},
      {"corrected: shown frame 10", clip(0, 120, 96, 1.25), 10.0 / 96, 12.5},
      {"empty clip", clip(5, 5, 0), 0.7, 5},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ClipSpan::of(c.clip).frameAt(c.fraction), c.frame) << c.what;
}

TEST(ClipSpanTest, ElapsedFillAndStepsShareOneFrameSpace) {
  const ClipSpan plain = ClipSpan::of(clip(10, 55, 45));
  EXPECT_EQ(plain.elapsed(25), 15);
  EXPECT_NEAR(plain.progress(25), 33.333, 1e-3);
  EXPECT_EQ(plain.elapsed(5), 0);  // before the start
  EXPECT_EQ(plain.stepped(55, 1), 55);
  EXPECT_EQ(plain.stepped(10, -1), 10);
  EXPECT_EQ(plain.stepped(25, 1), 26);

  const ClipSpan corrected = ClipSpan::of(clip(0, 120, 96, 1.25));
  EXPECT_EQ(corrected.elapsed(120), 96);  // the total, exactly on the last key
  EXPECT_EQ(corrected.progress(120), 100);
  EXPECT_EQ(corrected.progress(60), 50);
  EXPECT_EQ(corrected.stepped(60, 1), 61.25);  // one shown frame
  EXPECT_EQ(corrected.stepped(119.5, 1), 120);

  // Without a measured end the key range follows from the length and the correction.
  AnimationClip open = clip(0, 0, 96, 1.25);
  open.actualEnd.reset();
  EXPECT_EQ(ClipSpan::of(open).end(), 120);
}

TEST(LoopModeTest, CyclesOnceLoopPingPong) {
  EXPECT_EQ(nextLoopMode("loop"), "pingpong");
  EXPECT_EQ(nextLoopMode("pingpong"), "once");
  EXPECT_EQ(nextLoopMode("once"), "loop");
  EXPECT_EQ(nextLoopMode("sideways"), "once");
  EXPECT_EQ(loopModeEntry("pingpong").label, "Ping-Pong");
  EXPECT_EQ(loopModeEntry("sideways").label, "Loop");
}

}  // namespace
}  // namespace ombrix::ui::timeline
