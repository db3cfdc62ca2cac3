#include "engine/animation/AnimationGroupPlayer.h"
#include "engine/animation/Deformation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix::engine {
namespace {

TargetedAnimation channel(AnimationPath path, Interpolation interpolation, std::uint32_t components,
                          std::vector<float> frames, std::vector<float> values) {
  TargetedAnimation a;
  a.node = 1;
  a.path = path;
  a.interpolation = interpolation;
  a.components = components;
  a.frames = std::move(frames);
  a.values = std::move(values);
  return a;
}

// A model with one animated node and one group moving it along X from 0 to 120 frames.
Model movingNode() {
  Model m;
  m.nodes.resize(2);
  m.nodes[0].name = kRootName;
  m.nodes[0].children = {1};
  m.nodes[1].name = "mover";
  m.nodes[1].parent = 0;
  AnimationGroup g;
  g.name = "Armature|Walk";
  g.from = 0;
  g.to = 120;
  g.animations.push_back(
      channel(AnimationPath::Translation, Interpolation::Linear, 3, {0, 120}, {0, 0, 0, 12, 0, 0}));
  m.animationGroups.push_back(g);
  return m;
}

std::vector<float> sample(const TargetedAnimation& a, float frame) {
  std::vector<float> out;
  sampleAnimation(a, frame, out);
  return out;
}

TEST(SampleAnimationTest, InterpolationModesGiveHandComputedValues) {
  const auto linear = channel(AnimationPath::Translation, Interpolation::Linear, 3, {0, 60, 120},
                              {0, 0, 0, 10, 20, 30, 10, 20, 90});
  EXPECT_EQ(sample(linear, 30), (std::vector<float>{5, 10, 15}));
  EXPECT_EQ(sample(linear, 90), (std::vector<float>{10, 20, 60}));
  EXPECT_EQ(sample(linear, -5), (std::vector<float>{0, 0, 0}));  // clamped to the key range
  EXPECT_EQ(sample(linear, 500), (std::vector<float>{10, 20, 90}));

  const auto step =
      channel(AnimationPath::Scale, Interpolation::Step, 3, {0, 60}, {1, 1, 1, 2, 2, 2});
  EXPECT_EQ(sample(step, 59.9f), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(sample(step, 60), (std::vector<float>{2, 2, 2}));

  // Rotation from identity to 90 degrees about Y: halfway is 45 degrees (spherical).
  const float s = std::sqrt(0.5f);
  const auto rotation =
      channel(AnimationPath::Rotation, Interpolation::Linear, 4, {0, 60}, {0, 0, 0, 1, 0, s, 0, s});
  const auto half = sample(rotation, 30);
  EXPECT_NEAR(half[1], std::sin(3.14159265f / 8), 1e-5);
  EXPECT_NEAR(half[3], std::cos(3.14159265f / 8), 1e-5);

  // Cubic spline with one component: keys (value 0, out-tangent 1) at 0 s and (in-tangent 1,
  // value 1) at 1 s give the Hermite curve through them; at t = 0.5: 0.5 + 0.125 - 0.125.
  const auto cubic =
      channel(AnimationPath::Weights, Interpolation::CubicSpline, 1, {0, 60}, {0, 0, 1, 1, 1, 0});
  EXPECT_NEAR(sample(cubic, 30)[0], 0.5f, 1e-6);
  const auto steep =
      channel(AnimationPath::Weights, Interpolation::CubicSpline, 1, {0, 60}, {0, 0, 4, 0, 1, 0});
  // h10 * 1 s * 4 + h01 * 1 at t = 0.5: 0.125 * 4 + 0.5
  EXPECT_NEAR(sample(steep, 30)[0], 1.0f, 1e-6);
}

TEST(AnimationGroupPlayerTest, PlayPauseResumeStopAndReset) {
  Model m = movingNode();
  AnimationGroupPlayer p(m, 0);
  auto x = [&] { return m.nodes[1].transform.translation.x; };
  EXPECT_EQ(p.name(), "Armature|Walk");
  EXPECT_EQ(p.currentFrame(), std::nullopt);

  p.play(true);
  p.advance(500);  // 30 frames
  EXPECT_NEAR(*p.currentFrame(), 30, 1e-9);
  EXPECT_NEAR(x(), 3, 1e-5);
  p.pause();
  p.advance(500);
  EXPECT_NEAR(*p.currentFrame(), 30, 1e-9);  // a paused group holds its frame
  p.goToFrame(60);                           // and still moves when told to
  EXPECT_NEAR(x(), 6, 1e-5);
  p.play(true);  // resumes where it stands
  p.advance(1000);
  EXPECT_NEAR(*p.currentFrame(), 0, 1e-6);  // 60 + 60 frames wrap to the start
  p.setSpeedRatio(2);
  p.advance(250);  // at once twice as fast: 30 frames
  EXPECT_NEAR(*p.currentFrame(), 30, 1e-6);

  p.stop();  // the pose stays
  EXPECT_EQ(p.currentFrame(), std::nullopt);
  EXPECT_NEAR(x(), 3, 1e-5);
  p.goToFrame(90);  // a stopped group does not move
  EXPECT_NEAR(x(), 3, 1e-5);
  p.reset();  // stopped: posed at frame 0, still stopped
  EXPECT_NEAR(x(), 0, 1e-6);
  EXPECT_FALSE(p.isStarted());

  p.play(false);
  p.advance(400);
  p.reset();  // started: back to the first frame, still running
  EXPECT_NEAR(*p.currentFrame(), 0, 1e-9);
  EXPECT_TRUE(p.isPlaying());
}

TEST(AnimationGroupPlayerTest, EndsOfTheRangeForEachRepeatAndDirection) {
  // The two-key clip of 120 frames sampled every 500 ms (30 frames at speed 1, 60 at speed 2):
  // frames and whether it still plays.
  struct Case {
    const char* what;
    Repeat repeat;
    bool reversed;
    double speed;
    std::vector<double> frames;
    std::vector<bool> playing;
  };
  const Case cases[] = {
      {"once stops on its last frame",
       Repeat::Once,
       false,
       1,
       {30, 60, 90, 120, 120, 120},
       {true, true, true, false, false, false}},
      {"loop starts again",
       Repeat::Loop,
       false,
       1,
       {30, 60, 90, 0, 30, 60},
       {true, true, true, true, true, true}},
      {"ping-pong turns at both ends, for good",
       Repeat::PingPong,
       false,
       2,
       {60, 120, 60, 0, 60, 120, 60, 0},
       {true, true, true, true, true, true, true, true}},
      {"once backwards stops on the first frame",
       Repeat::Once,
       true,
       1,
       {90, 60, 30, 0, 0},
       {true, true, true, false, false}},
      {"loop backwards",
       Repeat::Loop,
       true,
       1,
       {90, 60, 30, 0, 90},
       {true, true, true, true, true}},
      {"ping-pong backwards",
       Repeat::PingPong,
       true,
       2,
       {60, 0, 60, 120, 60},
       {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    Model m = movingNode();
    AnimationGroupPlayer p(m, 0);
    p.setSpeedRatio(c.speed);
    p.play(c.repeat, c.reversed);
    EXPECT_EQ(*p.currentFrame(), c.reversed ? 120 : 0) << c.what;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      p.advance(500);
      ASSERT_TRUE(p.currentFrame()) << c.what << " step " << i;
      EXPECT_NEAR(*p.currentFrame(), c.frames[i], 1e-6) << c.what << " step " << i;
      EXPECT_EQ(p.isPlaying(), c.playing[i]) << c.what << " step " << i;
      // The pose is the frame's (the clip moves 0.1 per frame along X).
      EXPECT_NEAR(m.nodes[1].transform.translation.x, c.frames[i] / 10, 1e-4) << c.what;
    }
  }
}

TEST(AnimationGroupPlayerTest, AnEndedPassPlaysAnewAndLongGapsFoldBack) {
  Model m = movingNode();
  AnimationGroupPlayer p(m, 0);
  p.play(Repeat::Once);
  p.advance(5000);
  EXPECT_EQ(p.currentFrame(), 120);  // ended: held, paused, still reporting its frame
  EXPECT_TRUE(p.isStarted());
  EXPECT_FALSE(p.isPlaying());
  p.play(Repeat::Once);  // the next play starts from the first frame
  EXPECT_EQ(p.currentFrame(), 0);
  p.advance(500);
  EXPECT_NEAR(*p.currentFrame(), 30, 1e-9);

  // A seek after the end resumes from there; a seek to the very end plays anew.
  p.advance(5000);
  p.goToFrame(60);
  p.play(Repeat::Once);
  EXPECT_EQ(p.currentFrame(), 60);
  p.goToFrame(120);
  p.pause();
  p.play(Repeat::Once);
  EXPECT_EQ(p.currentFrame(), 0);

  // Ping-pong over a gap of many lengths: 100 s at 60 frames/s is 6000 frames, 50 lengths, an
  // even number of turns: forwards again at the first frame; 2.5 s more is 150 frames.
  p.play(Repeat::PingPong);
  p.advance(100000);
  EXPECT_NEAR(*p.currentFrame(), 0, 1e-6);
  EXPECT_FALSE(p.movingBackwards());
  p.advance(2500);
  EXPECT_NEAR(*p.currentFrame(), 90, 1e-6);
  EXPECT_TRUE(p.movingBackwards());
  // Reversing a playing group turns it where it stands.
  p.play(Repeat::PingPong, true);
  EXPECT_TRUE(p.movingBackwards());
  p.play(Repeat::PingPong, false);
  EXPECT_FALSE(p.movingBackwards());
  p.advance(250);
  EXPECT_NEAR(*p.currentFrame(), 105, 1e-6);

  p.dispose();
  p.play(true);
  p.advance(100);
  EXPECT_EQ(p.currentFrame(), std::nullopt);
}

TEST(AnimationGroupPlayerTest, WeightsReachEveryPrimitiveOfTheTargetedNode) {
  Model m;
  m.nodes.resize(4);
  m.nodes[0].name = kRootName;
  m.nodes[0].children = {1};
  m.nodes[1].parent = 0;
  m.nodes[1].gltfNode = 0;
  m.nodes[1].children = {2, 3};
  m.nodes[2].parent = m.nodes[3].parent = 1;
  m.nodes[2].gltfNode = 0;  // a primitive of the same glTF node
  m.nodes[3].gltfNode = 5;  // a child node of its own
  for (auto& n : m.nodes) n.morphWeights = {0, 0};
  AnimationGroup g;
  g.to = 60;
  auto a = channel(AnimationPath::Weights, Interpolation::Linear, 2, {0, 60}, {0, 0, 1, 0.5f});
  g.animations.push_back(a);
  m.animationGroups.push_back(g);
  AnimationGroupPlayer p(m, 0);
  p.play(false);
  p.goToFrame(60);
  EXPECT_EQ(m.nodes[1].morphWeights, (std::vector<float>{1, 0.5f}));
  EXPECT_EQ(m.nodes[2].morphWeights, (std::vector<float>{1, 0.5f}));
  EXPECT_EQ(m.nodes[3].morphWeights, (std::vector<float>{0, 0}));
}

TEST(DeformationTest, MorphThenSkinThenNothingElse) {
  // One vertex at (1, 0, 0), half on each of two joints moved to (0, 2, 0) and (0, 0, 4), and a
  // morph target that moves it by (1, 0, 0) at half weight.
  Model m;
  m.nodes.resize(4);
  m.nodes[0].name = kRootName;
  m.nodes[0].children = {1, 2, 3};
  for (int i = 1; i < 4; ++i) m.nodes[static_cast<std::size_t>(i)].parent = 0;
  m.nodes[1].kind = NodeKind::Mesh;
  m.nodes[1].geometry = 0;
  m.nodes[1].skin = 0;
  m.nodes[1].transform.translation = {100, 0, 0};  // ignored for a skinned mesh
  m.nodes[2].transform.translation = {0, 2, 0};
  m.nodes[3].transform.translation = {0, 0, 4};
  Geometry g;
  g.positions = {{1, 0, 0}};
  g.joints0 = {{0, 1, 0, 0}};
  g.weights0 = {{0.5f, 0.5f, 0, 0}};
  g.morphTargets.push_back({{{1, 0, 0}}, {}, {}});
  g.morphWeights = {0.5f};
  m.geometries.push_back(g);
  m.skins.push_back({"skin", {2, 3}, {glm::mat4(1.0f), glm::mat4(1.0f)}, -1});

  auto p = deformedWorldPositions(m, 1);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].x, 1.5f, 1e-6);
  EXPECT_NEAR(p[0].y, 1.0f, 1e-6);
  EXPECT_NEAR(p[0].z, 2.0f, 1e-6);

  m.nodes[1].morphWeights = {0};  // the node's weights win over the mesh's
  m.nodes[1].skin = -1;           // unskinned: the node's transform applies
  p = deformedWorldPositions(m, 1);
  EXPECT_NEAR(p[0].x, 101.0f, 1e-5);
}

}  // namespace
}  // namespace ombrix::engine
