// The animation controller between the store's player state and the clips' engine groups.
#include "viewer/AnimationController.h"

#include <gtest/gtest.h>

#include "support/FakeAnimationGroup.h"

namespace ombrix {
namespace {

using Calls = std::vector<std::string>;

AnimationClip clip(std::shared_ptr<FakeAnimationGroup> group) {
  AnimationClip c;
  c.group = std::move(group);
  c.totalFrames = 100;
  c.actualStart = 0;
  c.actualEnd = 100;
  return c;
}

TEST(AnimationControllerTest, PlayerStateDrivesTheSelectedGroup) {
  OmbrixViewerStore store;
  AnimationController controller(store);
  auto a = std::make_shared<FakeAnimationGroup>("a");
  auto b = std::make_shared<FakeAnimationGroup>("b");
  store.setAnimations({clip(a), clip(b)});
  EXPECT_TRUE(a->calls.empty());  // a new list: the groups stand still

  store.setPlaying(true);
  store.setSpeed(2);
  store.setLoopMode(kLoopOnce);  // while playing: plays on, once
  store.goToFrame(30);
  store.setPlaying(false);
  EXPECT_EQ(a->calls, (Calls{"play(loop)", "play(once)", "goToFrame(30.000000)", "pause"}));
  EXPECT_EQ(a->speedRatio(), 2);
  EXPECT_EQ(a->currentFrame(), 30);

  // Another clip: the first stops and goes back; the speed carries over.
  a->calls.clear();
  store.selectAnimation(1);
  EXPECT_EQ(a->calls, (Calls{"stop", "reset"}));
  EXPECT_EQ(b->speedRatio(), 2);
  EXPECT_TRUE(b->calls.empty());
  // A seek on a clip that does not run holds it there, paused.
  store.goToFrame(10);
  EXPECT_EQ(b->calls, (Calls{"play(once)", "pause", "goToFrame(10.000000)"}));
  EXPECT_EQ(b->currentFrame(), 10);
  EXPECT_FALSE(b->isPlaying());

  b->calls.clear();
  store.setPlaying(true);
  EXPECT_EQ(b->calls, Calls{"play(once)"});
  // The engine ends the pass: the store hears of it once, and nothing goes back to the group.
  b->stop();
  b->calls.clear();
  controller.update();
  EXPECT_FALSE(store.state().playerState->isPlaying);
  EXPECT_TRUE(b->calls.empty());
  controller.update();
  EXPECT_TRUE(b->calls.empty());

  // A new model's clips: nothing is played or stopped by the controller.
  auto c = std::make_shared<FakeAnimationGroup>("c");
  store.setAnimations({clip(c)});
  EXPECT_TRUE(c->calls.empty());
  EXPECT_TRUE(b->calls.empty());
  store.selectAnimation(5);  // no such clip: the one before stops, nothing else is driven
  store.setPlaying(true);
  EXPECT_EQ(c->calls, (Calls{"stop", "reset"}));
}

}  // namespace
}  // namespace ombrix
