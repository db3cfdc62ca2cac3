// Picking checked against the renderer: over a grid of pixels, the node the core picks must be
// the one drawn there (on a transparent background, without anti-aliasing), for a still model
// whose two halves are told apart by colour and for a skinned model in two poses.
#include <gtest/gtest.h>

#include <functional>

#include "engine/GlbBuilder.h"
#include "engine/ImageDecoder.h"
#include "engine/animation/Deformation.h"
#include "engine/gl/NormalsPass.h"
#include "viewer/HeadlessViewer.h"
#include "viewer/Measurement.h"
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

// Three unit quads facing glTF's +Z (normals given): "plain" as stored, "mirrorX" scaled by -1
// in x, "mirrorZ" by -1 in z. A mirrored node reverses its triangles' winding, so the front of
// "mirrorZ" faces -Z; "mirrorX" still faces +Z. Red, blue, green in that order.
std::vector<std::uint8_t> mirroredQuads(bool doubleSided) {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})
      .add<float>({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1})
      .add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  const std::string sided = doubleSided ? "true" : "false";
  auto material = [&](const char* rgb) {
    return R"({"doubleSided":)" + sided + R"(,"pbrMetallicRoughness":{"baseColorFactor":[)" + rgb +
           R"(,1]}})";
  };
  auto mesh = [](int m) {
    return R"({"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":)" +
           std::to_string(m) + "}]}";
  };
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":108}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},)"
      R"({"buffer":0,"byteOffset":96,"byteLength":12}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},)"
      R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("materials":[)" +
      material("1,0,0") + "," + material("0,0,1") + "," + material("0,1,0") + "]," +
      R"("meshes":[)" + mesh(0) + "," + mesh(1) + "," + mesh(2) + "]," +
      R"("nodes":[{"name":"plain","mesh":0,"translation":[-2.5,0,0]},)"
      R"({"name":"mirrorX","mesh":1,"translation":[2.5,0,0],"scale":[-1,1,1]},)"
      R"({"name":"mirrorZ","mesh":2,"translation":[-0.5,0,0],"scale":[1,1,-1]}],)"
      R"("scenes":[{"nodes":[0,1,2]}]})";
  return test::makeGlb(json, bin.bytes());
}

class PickingTest : public test::HeadlessViewer {
 protected:
  void SetUp() override {
    startViewer(kWidth, kHeight);
    if (stopped()) return;
    store_.setBackgroundTransparent(true);  // alpha tells what is drawn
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

  // The mesh node drawn for glTF node `gltf`.
  int meshOf(int gltf) const {
    for (int n : core_.meshes())
      if (core_.model()->nodes[static_cast<std::size_t>(n)].gltfNode == gltf) return n;
    ADD_FAILURE() << "no mesh for glTF node " << gltf;
    return -1;
  }
  // Where a point given in a mesh node's own coordinates lands in the render buffer.
  glm::dvec2 pixelOf(int mesh, glm::vec3 local) const {
    const engine::gl::FrameView view = core_.frameView();
    const glm::vec4 c =
        view.projection * view.view * core_.model()->worldMatrix(mesh) * glm::vec4(local, 1);
    return {(c.x / c.w + 1) / 2 * kWidth, (1 - c.y / c.w) / 2 * kHeight};
  }
  std::string idOf(int mesh) const {
    const int row = core_.outline()->rowOfEngineNode(mesh);
    return row < 0 ? std::string() : core_.outline()->nodes()[static_cast<std::size_t>(row)].id;
  }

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

InputFile mirroredFile(bool doubleSided) {
  InputFile f;
  f.name = "mirrored.glb";
  f.bytes = std::make_shared<const std::vector<std::uint8_t>>(mirroredQuads(doubleSided));
  return f;
}

TEST_F(PickingTest, MirroredNodesArePickedWhereTheyAreDrawn) {
  load(mirroredFile(true));
  const std::array<int, 3> mesh{meshOf(0), meshOf(1), meshOf(2)};
  const auto samples = sample();
  std::array<int, 3> seen{};
  const int wrong = disagreements(samples, [&](const Sample& s) -> std::optional<std::string> {
    if (s.rgba[3] == 0) return std::nullopt;
    // The strongest channel tells the quad, however it is lit.
    const int which = s.rgba[0] >= std::max(s.rgba[1], s.rgba[2]) ? 0
                      : s.rgba[2] >= s.rgba[1]                    ? 1
                                                                  : 2;
    ++seen[static_cast<std::size_t>(which)];
    return idOf(mesh[static_cast<std::size_t>(which)]);
  });
  for (int count : seen) EXPECT_GT(count, 8);
  EXPECT_LE(wrong, 3) << "of " << samples.size();
}

TEST_F(PickingTest, MeasuringAcrossAMirroredAndAPlainNodeGivesTheFilesDistance) {
  load(mirroredFile(true));
  core_.renderFrame(now_ += 16);
  // In glTF's coordinates: (-2.5 + 0.5, 0.5, 0) on "plain" and (2.5 - 0.25, 0.75, 0) on "mirrorX".
  const glm::dvec2 a = pixelOf(meshOf(0), {0.5f, 0.5f, 0}),
                   b = pixelOf(meshOf(1), {0.25f, 0.75f, 0});
  const auto pickA = core_.pick(a.x, a.y), pickB = core_.pick(b.x, b.y);
  ASSERT_TRUE(pickA && pickB);
  EXPECT_EQ(pickA->nodeId, idOf(meshOf(0)));
  EXPECT_EQ(pickB->nodeId, idOf(meshOf(1)));
  Measurement m;
  m.setActive(true);
  ASSERT_TRUE(m.click(core_, a.x, a.y));
  ASSERT_TRUE(m.click(core_, b.x, b.y));
  ASSERT_TRUE(m.distance(core_.fitFactor()));
  EXPECT_NEAR(*m.distance(core_.fitFactor()), std::hypot(4.25, 0.25), 0.03);
}

// The overlay's lines leave each face on the side it is drawn from: a single-sided quad seen from
// its front shows, and its normals point at the eye; seen from behind it is culled and its normals
// point away. The camera sees the front of either the two quads facing +Z or of "mirrorZ".
TEST_F(PickingTest, NormalsOverlayLeavesMirroredFacesOnTheirDrawnSide) {
  load(mirroredFile(false));
  core_.renderFrame(now_ += 16);
  auto image = engine::decodeImage(*core_.takeScreenshot(), {});
  ASSERT_TRUE(image);
  const engine::Model& model = *core_.model();
  std::vector<glm::mat4> world;
  engine::computeWorldMatrices(model, world);
  std::vector<glm::vec3> lines;
  engine::gl::NormalsPass::lines(model, world, 0.1f, lines);
  ASSERT_EQ(lines.size(), 3u * 4u * 2u);
  const glm::vec3 eye(glm::inverse(core_.frameView().view)[3]);
  int drawnCount = 0;
  for (int gltf = 0; gltf < 3; ++gltf) {
    const int mesh = meshOf(gltf);
    const glm::dvec2 centre = pixelOf(mesh, {0.5f, 0.5f, 0});
    const auto x = static_cast<std::size_t>(centre.x), y = static_cast<std::size_t>(centre.y);
    ASSERT_TRUE(x < kWidth && y < kHeight);
    const bool drawn = image->rgba[(y * kWidth + x) * 4 + 3] != 0;
    drawnCount += drawn;
    // This quad's four lines start on its corners.
    const glm::mat4& w = world[static_cast<std::size_t>(mesh)];
    int lineCount = 0;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
      bool corner = false;
      for (glm::vec3 c :
           {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 1, 0), glm::vec3(0, 1, 0)})
        corner = corner || glm::distance(lines[i], glm::vec3(w * glm::vec4(c, 1))) < 1e-4f;
      if (!corner) continue;
      ++lineCount;
      const bool towardsEye = glm::dot(lines[i + 1] - lines[i], eye - lines[i]) > 0;
      EXPECT_EQ(towardsEye, drawn) << model.nodes[static_cast<std::size_t>(mesh)].name;
    }
    EXPECT_EQ(lineCount, 4) << model.nodes[static_cast<std::size_t>(mesh)].name;
  }
  EXPECT_TRUE(drawnCount == 1 || drawnCount == 2) << "both sides are looked at";
}

}  // namespace
}  // namespace ombrix
