/*
 * Checks the path from a model's animation groups to the clips a viewer lists: clip names become
 * lookup keys, a JSON text becomes a table of corrected lengths, and both meet when the clips are
 * prepared. The tests run without a renderer, on fake groups given by name and keyframe numbers.
 * Results are read from three sides: the returned clips, the speed set on the groups themselves
 * and the logged lines.
 */
#include "viewer/ClipPreparation.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/FakeAnimationGroup.h"

namespace ombrix {
namespace {

// The rows fix the edge cases: the second of several parts between bars is used (Rig|Run|Fast
// gives run), the key ends at the first underscore unless the name starts with it, and a name with
// nothing after the bar is lowered whole.
TEST(ClipKeyTest, NamesGiveTheirKeys) {
  const std::pair<const char*, const char*> rows[] = {
      {"Armature|Walk", "walk"}, {"Rig|Run|Fast", "run"},
      {"Walk_Cycle", "walk"},    {"Idle", "idle"},
      {"_Jump", "_jump"},        {"Armature|", "armature|"},
      {"|Swim", "swim"},         {"", ""},
      {"HERO_Idle", "hero"},
  };
  for (auto [name, key] : rows) EXPECT_EQ(clipKey(name), key) << name;
}

TEST(TimeCorrectionsTest, NumbersAreTakenOtherValuesIgnoredWithAWarning) {
  LogCapture log;
  auto table =
      parseTimeCorrections(R"({"walk": 32, "run": "20", "jump": [1], "idle": 45.5, "back": -40})");
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, (TimeCorrectionTable{{"walk", 32}, {"idle", 45.5}}));
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 3u);
  // Warnings follow the order of the JSON text, not the sorted keys: run, jump, back.
  EXPECT_EQ(log.texts(LogLevel::Warning)[2],
            "Animation time correction \"back\" is negative; ignored");
  EXPECT_EQ(log.texts(LogLevel::Warning)[0],
            "Animation time correction \"run\" is not a number; ignored");
  EXPECT_FALSE(parseTimeCorrections("{walk: 32"));
  EXPECT_FALSE(parseTimeCorrections("[32]"));
}

struct Prepared {
  std::vector<AnimationClip> clips;
  std::vector<std::string> lines;
  std::vector<std::shared_ptr<FakeAnimationGroup>> groups;
};

Prepared prepare(std::vector<std::pair<std::string, std::vector<std::vector<double>>>> groups,
                 std::optional<TimeCorrectionTable> table) {
  Prepared p;
  std::vector<std::shared_ptr<AnimationGroup>> handles;
  for (auto& [name, keys] : groups) {
    p.groups.push_back(std::make_shared<FakeAnimationGroup>(name, keys));
    // The handle shares the fake kept in the result, so a test can read the speed that
    // prepareClips set on it.
    handles.push_back(p.groups.back());
  }
  LogCapture log;
  p.clips = prepareClips(handles, table);
  p.lines = log.texts(LogLevel::Info);
  return p;
}

TEST(PrepareClipsTest, CorrectionChangesSpeedAndLengthBeyondHalfAFrame) {
  auto p =
      prepare({{"Armature|Walk", {{0, 60, 120}, {0, 120}}}}, TimeCorrectionTable{{"walk", 96}});
  ASSERT_EQ(p.clips.size(), 1u);
  const AnimationClip& c = p.clips[0];
  EXPECT_EQ(c.totalFrames, 96);
  // 120 keyed frames must last as long as 96, so the speed is 120 / 96 = 1.25.
  EXPECT_DOUBLE_EQ(c.speedRatio, 1.25);
  EXPECT_DOUBLE_EQ(c.timingCorrectionRatio, 1.25);
  EXPECT_EQ(c.correctedDuration, 96);
  EXPECT_EQ(c.actualStart, 0);
  EXPECT_EQ(c.actualEnd, 120);
  EXPECT_EQ(c.currentFrame, 0);
  EXPECT_FALSE(c.isPlaying);
  EXPECT_DOUBLE_EQ(p.groups[0]->speedRatio(), 1.25);
  EXPECT_EQ(p.lines,
            (std::vector<std::string>{
                "=== Animation Groups (with actual keyframe ranges) ===",
                "Animation time corrections loaded: {\"walk\":96}",
                "[0] Armature|Walk (walk): GLB=120.0f -> CORRECT=96.0f, speedRatio=1.250"}));
}

TEST(PrepareClipsTest, WithinHalfAFrameOrWithoutTableNothingIsCorrected) {
  // 120.3 is only 0.3 frames from the keyed 120, so speed and length stay, though the clip still
  // records the table's value.
  auto ok = prepare({{"Armature|Walk", {{0, 120}}}}, TimeCorrectionTable{{"walk", 120.3}});
  EXPECT_EQ(ok.clips[0].speedRatio, 1);
  EXPECT_EQ(ok.clips[0].totalFrames, 120);
  EXPECT_EQ(ok.clips[0].correctedDuration, 120.3);
  EXPECT_EQ(ok.lines.back(), "[0] Armature|Walk (walk): 120.0 frames (2.00s) [OK]");
  EXPECT_EQ(ok.groups[0]->speedRatio(), 1);

  auto none = prepare({{"Run", {{0, 90}}}, {"Empty", {}}}, std::nullopt);
  EXPECT_EQ(none.lines.size(), 3u);  // no table line
  EXPECT_EQ(none.lines[1], "[0] Run (run): 90.0 frames (1.50s)");
  EXPECT_EQ(none.lines[2], "[1] Empty (empty): 0.0 frames (0.00s)");
  EXPECT_EQ(none.clips[0].correctedDuration, std::nullopt);

  // A zero in the table counts as absent; one member corrects every clip with its key.
  auto shared = prepare({{"Hero_Idle", {{0, 60}}}, {"Hero_Run", {{0, 30}}}},
                        TimeCorrectionTable{{"hero", 120}, {"other", 0}});
  // Both names give the key hero: 60 / 120 = 0.5 for the first, 30 / 120 = 0.25 for the second.
  EXPECT_DOUBLE_EQ(shared.clips[0].speedRatio, 0.5);
  EXPECT_DOUBLE_EQ(shared.clips[1].speedRatio, 0.25);
}

}  // namespace
}  // namespace ombrix
