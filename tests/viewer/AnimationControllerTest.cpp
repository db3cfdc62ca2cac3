// The animation controller between the store's player state and the clips' engine groups.
#include "viewer/AnimationController.h"

#include <gtest/gtest.h>

#include "support/FakeAnimationGroup.h"
#include "viewer/EngineAnimationGroup.h"

namespace ombrix {
namespace {

using Calls = std::vector<std::string>;

AnimationClip clip(std::shared_ptr<AnimationGroup> group, double correction = 1) {
  AnimationClip c;
  c.group = std::move(group);
  c.totalFrames = 100 / correction;
  c.actualStart = 0;
  c.actualEnd = 100;
  c.speedRatio = c.timingCorrectionRatio = correction;
  c.group->setSpeedRatio(correction);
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
  store.setLoopMode(kLoopOnce);  // while playing: at once, one pass
  store.setLoopMode(kLoopPingpong);
  store.setReversed(true);
  store.goToFrame(30);
  store.setPlaying(false);
  EXPECT_EQ(a->calls, (Calls{"play(loop)", "play(once)", "play(pingpong)",
                             "play(pingpong, reversed)", "goToFrame(30.000000)", "pause"}));
  EXPECT_EQ(a->currentFrame(), 30);

  // Another clip: the first stops and goes back.
  a->calls.clear();
  store.setReversed(false);
  store.selectAnimation(1);
  EXPECT_EQ(a->calls, (Calls{"stop", "reset"}));
  EXPECT_TRUE(b->calls.empty());
  // A seek on a clip that does not run poses it there, paused.
  store.goToFrame(10);
  EXPECT_EQ(b->calls, (Calls{"play(pingpong)", "pause", "goToFrame(10.000000)"}));
  EXPECT_EQ(b->currentFrame(), 10);
  EXPECT_FALSE(b->isPlaying());
  // A seek to the frame the store holds already still moves the group (it may have played on).
  b->goToFrame(40);
  b->calls.clear();
  store.goToFrame(10);
  EXPECT_EQ(b->calls, Calls{"goToFrame(10.000000)"});
  EXPECT_EQ(b->currentFrame(), 10);

  b->calls.clear();
  store.setLoopMode(kLoopOnce);
  store.setPlaying(true);
  EXPECT_EQ(b->calls, Calls{"play(once)"});
  // The engine ends the pass: the store hears of it once, and nothing goes back to the group.
  b->pause();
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

TEST(AnimationControllerTest, SpeedIsThePlayersTimesEachClipsCorrection) {
  OmbrixViewerStore store;
  AnimationController controller(store);
  auto plain = std::make_shared<FakeAnimationGroup>("plain");
  auto corrected = std::make_shared<FakeAnimationGroup>("corrected");
  store.setAnimations({clip(plain), clip(corrected, 1.25)});
  store.setSpeed(2);
  EXPECT_EQ(plain->speedRatio(), 2);
  EXPECT_EQ(corrected->speedRatio(), 1.25);  // not selected: untouched until chosen
  store.selectAnimation(1);
  EXPECT_DOUBLE_EQ(corrected->speedRatio(), 2.5);  // carried over and multiplied
  store.setSpeed(0.5);
  EXPECT_DOUBLE_EQ(corrected->speedRatio(), 0.625);
  store.selectAnimation(0);
  EXPECT_DOUBLE_EQ(plain->speedRatio(), 0.5);

  // Another model: its selected clip plays at the player's speed (the load resets it to 1) on
  // top of its correction.
  auto next = std::make_shared<FakeAnimationGroup>("next");
  store.setAnimations({clip(next, 0.8)});
  EXPECT_DOUBLE_EQ(next->speedRatio(), 0.8);
  store.setSpeed(1.5);
  EXPECT_DOUBLE_EQ(next->speedRatio(), 1.2);
}

// The real engine group on a model: a node moved along X by 0.1 per frame over 0..120.
engine::Model movingNode() {
  engine::Model m;
  m.nodes.resize(2);
  m.nodes[0].name = engine::kRootName;
  m.nodes[0].children = {1};
  m.nodes[1].parent = 0;
  engine::TargetedAnimation a;
  a.node = 1;
  a.path = engine::AnimationPath::Translation;
  a.interpolation = engine::Interpolation::Linear;
  a.components = 3;
  a.frames = {0, 120};
  a.values = {0, 0, 0, 12, 0, 0};
  engine::AnimationGroup g;
  g.name = "Walk";
  g.to = 120;
  g.animations.push_back(a);
  m.animationGroups.push_back(g);
  return m;
}

TEST(AnimationControllerTest, SteppingAndSeekingPoseAClipNeverPlayed) {
  engine::Model model = movingNode();
  auto group = std::make_shared<EngineAnimationGroup>(model, 0);
  group->stop();
  group->reset();
  OmbrixViewerStore store;
  AnimationController controller(store);
  AnimationClip c;
  c.group = group;
  c.totalFrames = 120;
  c.actualStart = 0;
  c.actualEnd = 120;
  store.setAnimations({c});
  const auto x = [&] { return model.nodes[1].transform.translation.x; };

  store.goToFrame(60);
  EXPECT_NEAR(x(), 6, 1e-5);
  store.stepFrame(1);
  EXPECT_NEAR(x(), 6.1, 1e-5);
  EXPECT_FALSE(group->isPlaying());  // posed, still paused
  EXPECT_FALSE(store.state().playerState->isPlaying);

  // Playing goes on from the pose; a single pass ends on its last frame and the store hears it.
  store.setLoopMode(kLoopOnce);
  store.setPlaying(true);
  group->advance(500);
  EXPECT_NEAR(*group->currentFrame(), 91, 1e-6);
  group->advance(1000);
  controller.update();
  EXPECT_FALSE(store.state().playerState->isPlaying);
  EXPECT_EQ(group->currentFrame(), 120);
  EXPECT_NEAR(x(), 12, 1e-5);
  store.setPlaying(true);  // the next press plays from the start
  EXPECT_EQ(group->currentFrame(), 0);
}

}  // namespace
}  // namespace ombrix
