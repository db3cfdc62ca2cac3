// Picking checked against the renderer: over a grid of pixels, the node the core picks must be
// the one drawn there (on a transparent background, without anti-aliasing), for a still model
// whose two halves are told apart by colour and for a skinned model in two poses.
#include <gtest/gtest.h>

#include <functional>

#include "engine/GlbBuilder.h"
#include "engine/ImageDecoder.h"
#include "engine/gl/EglHeadless.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

constexpr int kWidth = 128, kHeight = 96;

// Two quads, red left of glTF's origin and blue right of it: the root's change of handedness
// puts red on the other side of the screen than a right-handed reading would.
std::vector<std::uint8_t> twoQuads() {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":60}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("materials":[{"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1]}},)"
      R"({"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1]}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]},)"
      R"({"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":1}]}],)"
      R"("nodes":[{"name":"red","mesh":0,"translation":[-1.5,0,0]},)"
      R"({"name":"blue","mesh":1,"translation":[0.5,0,0]}]})";
  return test::makeGlb(json, bin.bytes());
}

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    core_.setAntiAliasing(false);
    ASSERT_TRUE(core_.attachSurface(kWidth, kHeight));
    overlays_ = std::make_unique<SceneOverlayController>(store_, core_);
    store_.toggleGrid(false);
    store_.setBackgroundTransparent(true);  // alpha tells what is drawn
  }

  void load(InputFile file) {
    core_.loadModel(std::move(file));
    core_.waitForIdle();
    overlays_->refresh();
    ASSERT_FALSE(core_.meshes().empty());
  }

  struct Sample {
    int x, y;
    std::array<int, 4> rgba;
    std::optional<std::string> picked;
  };
  // Every other pixel of a fresh frame, with what is drawn there and what is picked there.
  std::vector<Sample> sample() {
    core_.renderFrame(now_ += 16);
    auto image = engine::decodeImage(*core_.takeScreenshot(), {});
    EXPECT_TRUE(image);
    std::vector<Sample> out;
    for (int y = 1; y < kHeight; y += 2)
      for (int x = 1; x < kWidth; x += 2) {
        const std::uint8_t* p = &image->rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        const auto pick = core_.pick(x + 0.5, y + 0.5);
        out.push_back(
            {x, y, {p[0], p[1], p[2], p[3]}, pick ? std::optional(pick->nodeId) : std::nullopt});
      }
    return out;
  }

  // Samples where the pick disagrees with the picture, by `drawn` (the id expected from the
  // pixel, or nothing for background).
  static int disagreements(const std::vector<Sample>& samples,
                           const std::function<std::optional<std::string>(const Sample&)>& drawn) {
    int out = 0;
    for (const Sample& s : samples) out += drawn(s) != s.picked;
    return out;
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  OmbrixViewerStore store_;
  ViewerCore core_;
  std::unique_ptr<SceneOverlayController> overlays_;
  double now_ = 0;
};

TEST_F(PickingTest, NothingBeforeAModelOrOverTheBackground) {
  EXPECT_FALSE(core_.pick(kWidth / 2.0, kHeight / 2.0));
  InputFile f;
  f.name = "quads.glb";
  f.bytes = std::make_shared<const std::vector<std::uint8_t>>(twoQuads());
  load(f);
  core_.renderFrame(now_ += 16);
  EXPECT_FALSE(core_.pick(0.5, 0.5));
  EXPECT_FALSE(core_.pick(kWidth - 0.5, kHeight - 0.5));
}

TEST_F(PickingTest, StillModelThePickedNodeIsTheOneDrawn) {
  InputFile f;
  f.name = "quads.glb";
  f.bytes = std::make_shared<const std::vector<std::uint8_t>>(twoQuads());
  load(f);
  const auto samples = sample();
  int red = 0, blue = 0;
  const int wrong = disagreements(samples, [&](const Sample& s) -> std::optional<std::string> {
    if (s.rgba[3] == 0) return std::nullopt;
    if (s.rgba[0] > s.rgba[2]) return ++red, "node_0";
    return ++blue, "node_1";
  });
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 20);
  EXPECT_LE(wrong, 2) << "of " << samples.size();
}

TEST_F(PickingTest, SkinnedModelIsPickedInThePoseItShows) {
  InputFile f;
  f.name = "Fox.glb";
  f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / f.name;
  load(f);
  const int row = core_.outline()->rowOfEngineNode(core_.meshes()[0]);
  ASSERT_GE(row, 0);
  const std::string fox = core_.outline()->nodes()[static_cast<std::size_t>(row)].id;
  auto drawn = [&](const Sample& s) {
    return s.rgba[3] == 0 ? std::nullopt : std::optional<std::string>(fox);
  };
  const auto rest = sample();

  // Mid-stride of "Walk".
  core_.playAnimation(1, true);
  core_.setAnimationFrame(1, 20);
  core_.playAnimation(1, false);
  const auto walking = sample();

  int covered = 0, changed = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    covered += rest[i].picked.has_value();
    changed += rest[i].picked != walking[i].picked;
  }
  EXPECT_GT(covered, 50);
  EXPECT_GT(changed, 5) << "the legs moved: the answer must change under some pixels";
  // Exact in both poses (a few silhouette pixels may fall either way).
  EXPECT_LE(disagreements(rest, drawn), 3) << "of " << rest.size();
  EXPECT_LE(disagreements(walking, drawn), 3) << "of " << walking.size();
}

}  // namespace
}  // namespace ombrix
