#include "engine/gl/UploadSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrix::engine::gl {
namespace {

using Step = UploadSchedule::Step;

std::vector<Step> steps(int count, std::uint64_t bytes) {
  std::vector<Step> out;
  for (int i = 0; i < count; ++i)
    out.push_back({i % 2 ? Step::Kind::Texture : Step::Kind::Geometry, i, TexelSpace::Srgb, bytes});
  return out;
}

// Runs frames until the schedule is complete; each step takes `stepMs` of a fake clock.
struct Runner {
  UploadSchedule& schedule;
  double stepMs;
  double clock = 0;
  std::vector<int> order;
  std::vector<std::size_t> perFrame;

  void frame() {
    perFrame.push_back(schedule.runFrame(
        [&](const Step& s) {
          order.push_back(s.index);
          clock += stepMs;
        },
        [&] { return clock; }));
  }
};

TEST(UploadScheduleTest, FramesShareTheStepsByTimeInOrder) {
  struct Case {
    const char* what;
    int count;
    std::uint64_t bytes;
    double stepMs;
    std::vector<std::size_t> perFrame;
  };
  const UploadSchedule::Pace pace{.wholeBytes = 1000, .msPerFrame = 8};
  const Case cases[] = {
      // 1000 bytes: small enough to go up whole, however long it takes.
      {"small model, one frame", 10, 100, 50, {10}},
      // Steps start while under 8 ms: at 0, 3 and 6.
      {"large model, three 3 ms steps a frame", 8, 200, 3, {3, 3, 2}},
      // A step longer than the budget still goes, one a frame.
      {"steps over the budget", 3, 1000, 20, {1, 1, 1}},
      {"nothing to upload", 0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadSchedule schedule;
    schedule.start(steps(c.count, c.bytes), pace);
    EXPECT_EQ(schedule.totalBytes(), static_cast<std::uint64_t>(c.count) * c.bytes);
    Runner run{schedule, c.stepMs};
    std::uint64_t lastDone = 0;
    while (!schedule.complete()) {
      run.frame();
      EXPECT_GT(schedule.doneBytes(), lastDone);  // the progress moves every frame
      lastDone = schedule.doneBytes();
      ASSERT_LE(run.perFrame.size(), 100u);
    }
    EXPECT_EQ(run.perFrame, c.perFrame);
    std::vector<int> expected;
    for (int i = 0; i < c.count; ++i) expected.push_back(i);
    EXPECT_EQ(run.order, expected);
    EXPECT_EQ(schedule.doneBytes(), schedule.totalBytes());
    EXPECT_EQ(schedule.remaining(), 0u);
    EXPECT_EQ(schedule.frames(), static_cast<int>(c.perFrame.size()));
    EXPECT_DOUBLE_EQ(schedule.busyMs(), c.count * c.stepMs);
    // A complete schedule does nothing more.
    run.frame();
    EXPECT_EQ(run.perFrame.back(), 0u);
  }
}

TEST(UploadScheduleTest, AModelReplacedMidwayStartsAfresh) {
  UploadSchedule schedule;
  const UploadSchedule::Pace pace{.wholeBytes = 0, .msPerFrame = 5};
  schedule.start(steps(6, 10), pace);
  Runner run{schedule, 2};
  run.frame();  // 0, 1, 2
  ASSERT_EQ(run.order, (std::vector<int>{0, 1, 2}));
  ASSERT_FALSE(schedule.complete());

  std::vector<Step> next = steps(2, 7);
  next[0].index = 40;
  next[1].index = 41;
  schedule.start(next, pace);
  EXPECT_EQ(schedule.doneBytes(), 0u);
  EXPECT_EQ(schedule.totalBytes(), 14u);
  EXPECT_EQ(schedule.remaining(), 2u);
  while (!schedule.complete()) run.frame();
  // Nothing of the first model is made after it was replaced.
  EXPECT_EQ(run.order, (std::vector<int>{0, 1, 2, 40, 41}));

  schedule.clear();
  EXPECT_TRUE(schedule.complete());
  EXPECT_EQ(schedule.totalBytes(), 0u);
}

// The threshold for going up whole is the model's size, checked before its first step only: a
// large model's later frames keep to the budget.
TEST(UploadScheduleTest, OnlyAWholeSmallModelSkipsTheBudget) {
  UploadSchedule schedule;
  schedule.start(steps(4, 300), {.wholeBytes = 1000, .msPerFrame = 1});
  Runner run{schedule, 2};
  run.frame();
  EXPECT_EQ(run.perFrame, (std::vector<std::size_t>{1}));
  EXPECT_EQ(schedule.doneBytes(), 300u);
}

}  // namespace
}  // namespace ombrix::engine::gl
