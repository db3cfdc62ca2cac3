/*
 * Checks how the store keeps animation clips and the player state beside them. Tests set a clip
 * list, select an index, move the frame, and then read the state back. Frame moves put a new list
 * in place of the old one, so a handle taken earlier still shows the clips as they were. Engine
 * groups are only carried along in the clips.
 */
#include <gtest/gtest.h>

#include "state/OmbrixViewerStore.h"
#include "support/FakeAnimationGroup.h"

namespace ombrix {
namespace {

// Leaving out the last argument stores frame 0, while passing nullopt means that the clip has no
// stored frame; stepping treats the two differently.
AnimationClip clip(std::optional<double> start, std::optional<double> end, double total,
                   std::optional<double> current = 0.0) {
  AnimationClip c;
  c.actualStart = start;
  c.actualEnd = end;
  c.totalFrames = total;
  c.currentFrame = current;
  return c;
}

TEST(AnimationPlayerTest, NewClipListRestoresThePlayerDefaults) {
  OmbrixViewerStore store;
  store.setAnimations({clip(0, 60, 60)});
  store.setLoopMode("pingpong");
  store.setSpeed(2);
  store.setPlaying(true);
  // Selecting stops playback. Index 1 is past the only clip and is accepted all the same.
  store.selectAnimation(1);
  EXPECT_FALSE(store.state().playerState->isPlaying);
  EXPECT_EQ(store.state().playerState->speed, 2);  // carried over to the new clip

  store.setAnimations({});
  EXPECT_TRUE(store.state().animations->empty());
  // An empty list resets the whole player state, including the speed that survived the selection.
  EXPECT_EQ(*store.state().playerState, AnimationPlayerState{});
}

TEST(AnimationPlayerTest, FrameMovesAreClampedToTheSelectedClip) {
  struct Case {
    const char* what;
    AnimationClip clip;
    bool step;
    double value;
    double expected;
  };
  // The upper bound is applied first and the lower one last: with bounds 40 and 20, frame 30 drops
  // to 20 and is then raised to 40. A step adds to the stored frame before clamping, so 0 + 1
  // becomes 10 when the clip starts there; with no stored frame it gives 10 + 2.5 = 12.5.
  const Case cases[] = {
      {"beyond the end", clip(0, 120, 120), false, 1000, 120},
      {"before the start", clip(0, 120, 120), false, -5, 0},
      {"no end: total frames", clip(0, std::nullopt, 90), false, 1000, 90},
      {"no start: zero", clip(std::nullopt, 50, 50), false, -3, 0},
      {"crossed bounds: lower wins", clip(40, 20, 20), false, 30, 40},
      {"step from a stored zero, raised to the start", clip(10, 100, 100, 0.0), true, 1, 10},
      {"step without a stored frame starts at the start", clip(10, 100, 100, std::nullopt), true,
       2.5, 12.5},
      {"negative fractional step", clip(0, 100, 100, 50.0), true, -0.25, 49.75},
  };
  for (const auto& c : cases) {
    OmbrixViewerStore store;
    store.setAnimations({c.clip});
    if (c.step)
      store.stepFrame(c.value);
    else
      store.goToFrame(c.value);
    EXPECT_EQ(store.state().animations->at(0).currentFrame, c.expected) << c.what;
  }
}

TEST(AnimationPlayerTest, FrameMovesTouchOnlyTheSelectedClip) {
  OmbrixViewerStore store;
  auto walk = std::make_shared<FakeAnimationGroup>("Armature|Walk");
  AnimationClip second = clip(0, 20, 20);
  second.group = walk;
  store.setAnimations({clip(0, 10, 10), second});
  store.selectAnimation(1);
  const auto before = store.state().animations;
  store.stepFrame(5);
  EXPECT_EQ(store.state().animations->at(0), before->at(0));
  EXPECT_EQ(store.state().animations->at(1).currentFrame, 5);
  // The copy carries the same engine group, and the store never drives it.
  EXPECT_EQ(store.state().animations->at(1).group, walk);
  EXPECT_TRUE(walk->calls.empty());

  store.selectAnimation(3);  // past the end: stored, and frame moves do nothing
  EXPECT_EQ(store.state().playerState->selectedIndex, 3);
  const auto list = store.state().animations;
  store.goToFrame(2);
  store.stepFrame(1);
  EXPECT_EQ(store.state().animations, list);

  // A move to the frame the clip holds already is still a change: the group may stand elsewhere.
  store.selectAnimation(1);
  // Both lists hold frame 5, so the inequality below is about the list handle and not its
  // contents.
  const auto held = store.state().animations;
  store.goToFrame(5);
  EXPECT_NE(store.state().animations, held);
  EXPECT_EQ(store.state().animations->at(1).currentFrame, 5);
}

}  // namespace
}  // namespace ombrix
