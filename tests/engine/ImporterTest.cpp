// What the importer builds from small files made for one behaviour each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <png.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/InjectedFaults.h"
#include "engine/ModelAnalysis.h"
#include "engine/internal/AnimationBuilder.h"
#include "platform/Log.h"
#include "support/TestPng.h"

namespace ombrix::engine {
namespace {

using testing::ElementsAre;

// Four positions of a unit quad, six indices, then extra data that tests append.
std::vector<std::uint8_t> quadBin() {
  // The positions take 12 floats, 48 bytes, and the indices 6 shorts, 12 bytes, so the block ends
  // at byte 60. That is why extra views in the tests start at byteOffset 60 and why quadFile's
  // default buffer length is 60. Changing this data shifts those offsets.
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  return bin.bytes();
}

// View 0 covers the positions and view 1 the indices. The text must end with the closing bracket
// of the array, because quadFile inserts further views just before its last character.
constexpr const char* kQuadViews =
    R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}])";
// Accessor 0 is the positions and accessor 1 the indices. Unlike the views, this is a bare list
// without brackets, which quadFile adds. Several tests search for the exact min and max text and
// replace it by length, so its spelling and spacing matter.
constexpr const char* kQuadAccessors =
    R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
    R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"})";

// The quad's file; `views` and `accessors` (JSON objects separated by commas) follow its own, so
// they start at index 2.
std::string quadFile(const std::string& rest, std::size_t bufferLength = 60,
                     const std::string& views = "", const std::string& accessors = "") {
  // The JSON is assembled as text: `rest` must be top-level members separated by commas, without a
  // comma at either end. `bufferLength` is written as given, so a test that appends to the bin has
  // to pass the new total, such as 76 for 16 extra bytes.
  std::string json = std::string(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)") +
                     std::to_string(bufferLength) + "}]," + kQuadViews;
  // At this point the JSON ends with the bracket that closes bufferViews, so inserting before the
  // last character puts the new views inside that array. This has to happen before the accessors
  // are appended, or the text would land elsewhere.
  if (!views.empty()) json.insert(json.size() - 1, "," + views);
  json += std::string(R"(,"accessors":[)") + kQuadAccessors;
  if (!accessors.empty()) json += "," + accessors;
  return json + "]," + rest + "}";
}

// For tests that expect success. A refused file becomes an exception carrying the importer's
// message, which GoogleTest reports as a failure of the running test. Tests that expect a refusal
// call importGlb themselves and look at its result.
Model load(const std::string& json, const std::vector<std::uint8_t>& bin = quadBin()) {
  auto model = importGlb(test::makeGlb(json, bin));
  if (!model.ok()) throw std::runtime_error(model.error());
  return std::move(model).value();
}

// The conversion sits in the matrix of one extra root node, which mirrors x: the point (1, 2, 3)
// comes out as (-1, 2, 3). The vertex data needs no change for it.
TEST(Importer, RootTurnsGltfSpaceIntoTheEngineSpace) {
  Model model = load(quadFile(
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}])"));
  // The mesh list holds node indices, and the root at node 0 is its first entry although it has no
  // geometry (-1). Later tests therefore find the file's first mesh at meshes[1].
  ASSERT_EQ(model.meshes.front(), 0);
  EXPECT_EQ(model.root().name, "__root__");
  EXPECT_EQ(model.root().geometry, -1);
  const glm::vec4 p = model.worldMatrix(0) * glm::vec4(1, 2, 3, 1);
  EXPECT_NEAR(p.x, -1, 1e-6);
  EXPECT_NEAR(p.y, 2, 1e-6);
  EXPECT_NEAR(p.z, 3, 1e-6);
  // The file's node 0 becomes node 1 of the model, because the root takes the first slot. Node
  // numbers from the file can't be used as model indices.
  EXPECT_EQ(model.nodes[1].parent, 0);
}

// The root is told apart by its index and not by its name. If code compared names instead, this
// file's mesh would be taken for the root and vanish from the summary.
TEST(Importer, AFileNodeNamedLikeTheRootIsAnOrdinaryMesh) {
  Model model =
      load(quadFile(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
                    R"("nodes":[{"name":"__root__","mesh":0}])"));
  // The root and the file's node. The summary below counts one mesh, since it leaves the root out.
  ASSERT_EQ(model.meshes.size(), 2u);
  EXPECT_EQ(model.root().name, "__root__");
  EXPECT_TRUE(Model::isRoot(model.meshes[0]));
  EXPECT_FALSE(Model::isRoot(model.meshes[1]));
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(model.meshes[1])].name, "__root__");
  const ModelSummary s = summarizeModel(model, "Root.glb", 0);
  EXPECT_EQ(s.meshCount, 1u);
  EXPECT_EQ(s.totalVertices, 4u);
  EXPECT_EQ(s.totalTriangles, 2u);
}

// Three nodes share one glTF mesh. The first one visited owns the geometry as a Mesh node, and the
// later ones become Instance nodes that point to the same geometry.
TEST(Importer, ReusedMeshesBecomeInstancesAndCountOnce) {
  Model model = load(quadFile(
      R"("meshes":[{"name":"quad","primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
      R"("nodes":[{"name":"a","mesh":0},{"mesh":0,"translation":[5,0,0]},{"mesh":0}],"scenes":[{"nodes":[0,1,2]}])"));
  // The root plus the three nodes.
  ASSERT_EQ(model.meshes.size(), 4u);
  const SceneNode& first = model.nodes[static_cast<std::size_t>(model.meshes[1])];
  const SceneNode& second = model.nodes[static_cast<std::size_t>(model.meshes[2])];
  EXPECT_EQ(first.kind, NodeKind::Mesh);
  EXPECT_EQ(first.name, "a");
  EXPECT_EQ(second.kind, NodeKind::Instance);
  EXPECT_EQ(second.name, "quad");  // an unnamed node takes its mesh's name
  EXPECT_EQ(second.geometry, first.geometry);
  // sourceMesh is a node index, the one of the node that first used the mesh, and not an index
  // into the geometries.
  EXPECT_EQ(second.sourceMesh, model.meshes[1]);
  EXPECT_EQ(model.geometries.size(), 1u);
  const ModelSummary s = summarizeModel(model, "Quad.glb", 0);
  // Instances count as meshes, but their shared geometry adds its 4 vertices and 2 triangles once,
  // not three times.
  EXPECT_EQ(s.meshCount, 3u);
  EXPECT_EQ(s.totalVertices, 4u);
  EXPECT_EQ(s.totalTriangles, 2u);
  // The instance moved by 5 widens the world box.
  EXPECT_NEAR(model.worldBounds(0).size().x, 6.0f, 1e-5);
}

// A node whose mesh has several primitives stays as a parent without geometry of its own, and each
// primitive becomes a child mesh with the suffix _primitive and its number.
TEST(Importer, EveryPrimitiveIsAMeshAndUnindexedOnesHaveNoIndices) {
  Model model = load(quadFile(
      R"("meshes":[{"name":"parts","primitives":[{"attributes":{"POSITION":0},"indices":1},)"
      R"({"attributes":{"POSITION":0},"mode":0}]}],"nodes":[{"name":"thing","mesh":0}])"));
  // The root and the two primitives; the parent node "thing" isn't in the mesh list.
  ASSERT_EQ(model.meshes.size(), 3u);
  const SceneNode& a = model.nodes[static_cast<std::size_t>(model.meshes[1])];
  const SceneNode& b = model.nodes[static_cast<std::size_t>(model.meshes[2])];
  EXPECT_EQ(a.name, "thing_primitive0");
  EXPECT_EQ(b.name, "thing_primitive1");
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(a.parent)].name, "thing");
  EXPECT_TRUE(model.geometries[static_cast<std::size_t>(a.geometry)].indexed);
  // glTF mode 0 means points. Without an index accessor the geometry stays unindexed: no 0, 1, 2,
  // 3 list is made up for it. The geometry takes the glTF mesh's name, while the nodes above take
  // theirs from the glTF node.
  const Geometry& points = model.geometries[static_cast<std::size_t>(b.geometry)];
  EXPECT_FALSE(points.indexed);
  EXPECT_TRUE(points.indices.empty());
  EXPECT_EQ(points.mode, PrimitiveMode::Points);
  EXPECT_EQ(points.name, "parts");
}

// The declared min and max are used when both are there, are in order and enclose the vertices.
// Otherwise the box is computed from the positions, which gives (0, 0, 0) to (1, 1, 0) for the
// quad.
TEST(Importer, BoundsAreTheDeclaredBoxUnlessItIsMissingOrWrong) {
  struct Case {
    // JSON text that takes the place of the accessor's min and max members; it also labels a
    // failing case.
    const char* minMax;
    // The box expected after the import.
    glm::vec3 min, max;
  };
  const Case cases[] = {
      {R"("min":[-1,-1,-1],"max":[2,2,2])", {-1, -1, -1}, {2, 2, 2}},  // declared, larger: kept
      {R"("min":[0,0,0],"max":[0.5,1,0])", {0, 0, 0}, {1, 1, 0}},      // does not enclose the data
      {R"("min":[0,0,0])", {0, 0, 0}, {1, 1, 0}},                      // max missing
      {R"("min":[1,0,0],"max":[0,1,0])", {0, 0, 0}, {1, 1, 0}},        // min above max
  };
  for (const Case& c : cases) {
    std::string json = quadFile(
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}])");
    // 27 is the length of the searched text. Should kQuadAccessors be written differently, find
    // returns npos and replace throws out_of_range, so the test can't pass by using the unmodified
    // file.
    json.replace(json.find(R"("min":[0,0,0],"max":[1,1,0])"), 27, c.minMax);
    Model model = load(json);
    const Aabb& box = model.geometries[0].localBounds;
    EXPECT_EQ(box.min, c.min) << c.minMax;
    EXPECT_EQ(box.max, c.max) << c.minMax;
  }
}

// Covers normalized integers, where the stored value is divided by the type's largest one, and a
// file that lists KHR_mesh_quantization as required, which has to load.
TEST(Importer, QuantizedAndNormalizedAttributesAreDequantized) {
  auto bin = quadBin();
  test::Bin extra;
  // Four RGB triples of bytes. The first is 255, 0, 51, which becomes 1, 0 and 51 / 255 = 0.2. The
  // 12 bytes end at 72, a multiple of 4, so the shorts that follow are aligned.
  extra.add<std::uint8_t>(
      {255, 0, 51, 0, 255, 0, 0, 0, 255, 255, 255, 255});          // vec3 colours, 60..72
  // Four pairs of shorts. The first pair, 32767 and -32767, becomes 1 and -1; the second value of
  // the next pair is 16384 / 32767, slightly above one half.
  extra.add<std::int16_t>({32767, -32767, 0, 16384, 0, 0, 0, 0});  // vec2 normalized, 72..88
  bin.insert(bin.end(), extra.bytes().begin(), extra.bytes().end());
  const std::string json =
      R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_mesh_quantization"],"buffers":[{"byteLength":88}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12},)"
      R"({"buffer":0,"byteOffset":60,"byteLength":12},{"buffer":0,"byteOffset":72,"byteLength":16}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"},)"
      R"({"bufferView":2,"componentType":5121,"normalized":true,"count":4,"type":"VEC3"},)"
      R"({"bufferView":3,"componentType":5122,"normalized":true,"count":4,"type":"VEC2"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":2,"TEXCOORD_0":3},"indices":1}]}],)"
      R"("nodes":[{"mesh":0}]})";
  Model model = load(json, bin);
  const Geometry& g = model.geometries[0];
  ASSERT_EQ(g.colors.size(), 4u);
  // The file has three components per colour but the geometry keeps four, so the alpha is filled
  // with 1.
  EXPECT_EQ(g.colors[0], glm::vec4(1.0f, 0.0f, 0.2f, 1.0f));
  EXPECT_EQ(g.colors[3], glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
  ASSERT_EQ(g.uv0.size(), 4u);
  EXPECT_EQ(g.uv0[0], glm::vec2(1.0f, -1.0f));
  EXPECT_NEAR(g.uv0[1].y, 16384.0f / 32767.0f, 1e-6);
}

// A sparse accessor lists the elements that differ from its base view. Here element 2 of the quad,
// (1, 1, 0), becomes (7, 8, 9), and the other three positions stay.
TEST(Importer, SparseValuesReplaceTheBaseValues) {
  auto bin = quadBin();
  test::Bin extra;
  // The second short, 0, is padding that brings the floats to offset 64, a multiple of 4. The
  // index view is 2 bytes long and so doesn't include it. The bin grows to 60 + 4 + 12 = 76 bytes.
  extra.add<std::uint16_t>({2, 0}).add<float>({7, 8, 9});  // index 2 at 60, value at 64
  bin.insert(bin.end(), extra.bytes().begin(), extra.bytes().end());
  std::string json = quadFile(
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}])", 76,
      R"({"buffer":0,"byteOffset":60,"byteLength":2},{"buffer":0,"byteOffset":64,"byteLength":12})");
  // The 14 characters include the brace that closes the accessor, so the new text adds the sparse
  // member and closes the accessor again. The declared max is raised to (7, 8, 9) to enclose the
  // replaced vertex.
  json.replace(
      json.find(R"("max":[1,1,0]})"), 14,
      R"("max":[7,8,9],"sparse":{"count":1,"indices":{"bufferView":2,"componentType":5123},"values":{"bufferView":3}}})");
  Model model = load(json, bin);
  EXPECT_THAT(model.geometries[0].positions, ElementsAre(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0),
                                                         glm::vec3(7, 8, 9), glm::vec3(0, 1, 0)));
}

// Key times in seconds become frames at 60 per second. A channel shorter than its group gets an
// extra key at the group's start and end that repeats its nearest value, so that the channels of a
// group cover the same range.
TEST(Importer, AnimationChannelsArePaddedToTheGroupRange) {
  auto bin = quadBin();
  test::Bin keys;
  // The four arrays follow each other from byte 60: 8 + 24 + 8 + 24 bytes bring the bin to 124.
  // The quad's index bytes at 48 to 60 stay in the bin, but this file has no view for them.
  keys.add<float>({0, 2});              // times of the long channel, at 60
  keys.add<float>({0, 0, 0, 4, 0, 0});  // its translations, at 68
  keys.add<float>({0.5f, 1});           // times of the short channel, at 92
  keys.add<float>({1, 1, 1, 2, 2, 2});  // its scales, at 100
  bin.insert(bin.end(), keys.bytes().begin(), keys.bytes().end());
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":124}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":60,"byteLength":8},)"
      R"({"buffer":0,"byteOffset":68,"byteLength":24},{"buffer":0,"byteOffset":92,"byteLength":8},)"
      R"({"buffer":0,"byteOffset":100,"byteLength":24}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)"
      R"({"bufferView":1,"componentType":5126,"count":2,"type":"SCALAR"},)"
      R"({"bufferView":2,"componentType":5126,"count":2,"type":"VEC3"},)"
      R"({"bufferView":3,"componentType":5126,"count":2,"type":"SCALAR"},)"
      R"({"bufferView":4,"componentType":5126,"count":2,"type":"VEC3"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0},{"name":"b"}],)"
      R"("animations":[{"name":"Armature|Walk","samplers":[{"input":1,"output":2},{"input":3,"output":4,"interpolation":"STEP"}],)"
      R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},{"sampler":1,"target":{"node":1,"path":"scale"}},)"
      R"({"sampler":1,"target":{"node":1,"path":"pointer"}}]},{"samplers":[],"channels":[]}]})";
  Model model = load(json, bin);
  ASSERT_EQ(model.animationGroups.size(), 2u);
  const AnimationGroup& walk = model.animationGroups[0];
  EXPECT_EQ(walk.name, "Armature|Walk");
  EXPECT_EQ(walk.from, 0.0f);
  // The last key of the long channel is at 2 s, and 2 * 60 = 120.
  EXPECT_EQ(walk.to, 120.0f);
  ASSERT_EQ(walk.animations.size(), 2u);  // the unknown path is left out
  EXPECT_THAT(walk.animations[0].frames, ElementsAre(0.0f, 120.0f));
  const TargetedAnimation& scale = walk.animations[1];
  EXPECT_EQ(scale.interpolation, Interpolation::Step);
  // The channel targets the file's node 1, and the importer has translated that to the index of
  // the node in the model.
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(scale.node)].name, "b");
  // The short channel's own keys are at 0.5 s and 1 s, frames 30 and 60. Frames 0 and 120 are the
  // padding.
  EXPECT_THAT(scale.frames, ElementsAre(0.0f, 30.0f, 60.0f, 120.0f));
  // Three components per key: the first scale is repeated at frame 0 and the last one at frame
  // 120.
  EXPECT_THAT(scale.values, ElementsAre(1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2));
  // An animation without channels is still a group, with an empty range and an engine name.
  EXPECT_EQ(model.animationGroups[1].name, "animation1");
  // With no keys there is no range to derive, so the end stays at 0. The name above is made from
  // the animation's index in the file, 1.
  EXPECT_EQ(model.animationGroups[1].to, 0.0f);
}

// Calls the padding step directly, without a file. Cubic keys hold three values per component, so
// a padded key can't just copy its neighbour: copied tangents would bend the curve where it should
// stay constant.
TEST(Importer, CubicSplinePaddingKeepsTheValueWithFlatTangents) {
  AnimationGroup group;
  TargetedAnimation a;
  a.interpolation = Interpolation::CubicSpline;
  a.components = 1;
  a.frames = {30.0f};
  a.values = {5.0f, 1.0f, 6.0f};  // in-tangent, value, out-tangent
  // A second channel that is there to widen the group to frames 0 to 90. The group's own range
  // isn't set here, so the padding has to take it from the keys.
  TargetedAnimation b;
  b.components = 1;
  b.frames = {0.0f, 90.0f};
  b.values = {0.0f, 1.0f};
  group.animations = {a, b};
  internal::padToGroupRange(group);
  // The single key at 30 gets a neighbour on both sides, one at each end of the range.
  EXPECT_THAT(group.animations[0].frames, ElementsAre(0.0f, 30.0f, 90.0f));
  // Read in threes: the added keys are (0, 1, 0), the value 1 between zero tangents, and the
  // original (5, 1, 6) in the middle is untouched.
  EXPECT_THAT(group.animations[0].values, ElementsAre(0, 1, 0, 5, 1, 6, 0, 1, 0));
}

// A PNG of one flat colour, with each RGBA byte set to 200.
std::vector<std::uint8_t> pngBytes(int width, int height) {
  return encodeTestPng(std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 200),
                       width, height);
}

// One good image, one made of garbage bytes, one with a web address and one with a relative path.
// Failed images keep their slot in the list, so the texture and image indices of the file still
// match.
TEST(Importer, ImagesDecodeAndBrokenOrExternalOnesLeaveTheirTextureEmpty) {
  auto bin = quadBin();
  const auto png = pngBytes(3, 2);
  bin.insert(bin.end(), png.begin(), png.end());
  // Taken before the garbage is added: it is the byteOffset of view 3. View 2, the PNG, starts at
  // 60.
  const std::size_t garbageAt = bin.size();
  // Sixteen bytes from 0 to 15, which don't begin like a supported image format. The file declares
  // them as image/jpeg, and the expected warning judges them by their content.
  for (int i = 0; i < 16; ++i) bin.push_back(static_cast<std::uint8_t>(i));
  const std::string json = quadFile(
      R"("images":[{"bufferView":2,"mimeType":"image/png"},{"bufferView":3,"mimeType":"image/jpeg"},)"
      R"({"uri":"https://example.com/t.png"},{"uri":"t.png"}],)"
      R"("textures":[{"source":0},{"source":1},{"source":2},{"source":3}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}])",
      bin.size(),
      R"({"buffer":0,"byteOffset":60,"byteLength":)" + std::to_string(png.size()) +
          R"(},{"buffer":0,"byteOffset":)" + std::to_string(garbageAt) + R"(,"byteLength":16})");
  // Has to exist before the import, or the warnings would be gone by the time they are checked.
  LogCapture log;
  Model model = load(json, bin);
  ASSERT_EQ(model.images.size(), 4u);
  EXPECT_TRUE(model.images[0].decoded());
  EXPECT_EQ(model.images[0].width, 3u);
  EXPECT_EQ(model.images[0].height, 2u);
  // The loop index is printed on failure, because the message would otherwise not tell which of
  // the three images was decoded.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(model.images[i].decoded()) << i;
  EXPECT_TRUE(log.contains(
      LogLevel::Warning,
      "Image 1 cannot be decoded (not a PNG, JPEG or WebP image); its textures stay empty"));
  EXPECT_TRUE(log.contains(
      LogLevel::Warning,
      "Image 2 refers to an external file, which is not loaded: https://example.com/t.png"));
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "Image 3 refers to an external file, which is not loaded: t.png"));

  // With decoding turned off even the good image stays empty, and the import still succeeds.
  ImportOptions noImages;
  noImages.decodeImages = false;
  auto undecoded = importGlb(test::makeGlb(json, bin), noImages);
  ASSERT_TRUE(undecoded.ok());
  EXPECT_FALSE(undecoded->images[0].decoded());
}

// A failure while pixels are being allocated must stay with its image. An exception that leaves a
// thread's function ends the program, so it has to be caught there and turned into the usual
// warning, with the reason in brackets.
TEST(Importer, ImageDecodingThatThrowsLeavesOnlyItsTexturesEmpty) {
  auto bin = quadBin();
  const auto png = pngBytes(3, 2);
  bin.insert(bin.end(), png.begin(), png.end());
  // Two images, so that one is decoded on a worker thread of the pool.
  const std::string json = quadFile(
      R"("images":[{"bufferView":2,"mimeType":"image/png"},{"bufferView":2,"mimeType":"image/png"}],)"
      R"("textures":[{"source":0},{"source":1}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}])",
      bin.size(),
      R"({"buffer":0,"byteOffset":60,"byteLength":)" + std::to_string(png.size()) + "}");
  // The fault to inject and the reason that the warning is expected to give for it.
  struct Case {
    AllocationHook hook;
    const char* reason;
  };
  // The first case is memory running out and the second another exception; the importer words the
  // two differently.
  const Case cases[] = {
      {test::outOfMemoryAt<AllocationSite::ImagePixels>, "out of memory"},
      {test::unexpectedFailureAt<AllocationSite::ImagePixels>, "injected failure"},
  };
  for (const Case& c : cases) {
    // Installed before the import and removed at the end of the loop body, so the next case starts
    // with its own hook alone. Both images are expected to fail, so the hook has to act on the
    // pool's threads too.
    ScopedAllocationHook fault(c.hook);
    LogCapture log;
    Model model = load(json, bin);
    ASSERT_EQ(model.images.size(), 2u);
    // The geometry is still built: a failed image doesn't cost the rest of the model.
    ASSERT_EQ(model.geometries.size(), 1u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_FALSE(model.images[i].decoded()) << i;
      EXPECT_TRUE(log.contains(LogLevel::Warning, "Image " + std::to_string(i) +
                                                      " cannot be decoded (" + c.reason +
                                                      "); its textures stay empty"))
          << c.reason;
    }
  }
}

// Buffer 1 names a file outside the GLB. In the first import the default scene shows mesh 0, which
// doesn't need that buffer, so the model loads; in the second the scene's one mesh does need it.
TEST(Importer, ExternalBuffersAreNeverFetchedAndWhatNeedsThemIsLeftOut) {
  // This capture covers both imports below.
  LogCapture log;
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":60},{"byteLength":8,"uri":"../../etc/passwd"}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":1,"byteLength":8}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)"
      R"({"bufferView":1,"componentType":5123,"count":4,"type":"SCALAR"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]},{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
      R"("animations":[{"samplers":[{"input":1,"output":0}],)"
      R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}],)"
      R"("nodes":[{"mesh":0},{"mesh":1}],"scenes":[{"nodes":[0]},{"nodes":[1]}]})";
  // The "scene" member is absent, and the import shows scene 0, which holds node 0 alone.
  auto unused = importGlb(test::makeGlb(json, quadBin()));
  ASSERT_TRUE(unused.ok()) << unused.error();
  EXPECT_TRUE(
      log.contains(LogLevel::Warning,
                   "Buffer 1 refers to an external file, which is not loaded: ../../etc/passwd"));
  // The group stays, though its one channel is dropped: the channel's key times come from accessor
  // 1 and so from the external buffer.
  ASSERT_EQ(unused->animationGroups.size(), 1u);
  EXPECT_TRUE(unused->animationGroups[0].animations.empty());
  EXPECT_TRUE(log.contains(
      LogLevel::Warning,
      "Animation 0 channel 0 is left out: Buffer view 1 reads buffer 1, which has no data"));
  std::string second = json;
  // A length of 0 makes this an insertion in front of "scenes". It selects scene 1, whose node
  // uses mesh 1 with indices in the external buffer.
  second.replace(second.find(R"("scenes")"), 0, R"("scene":1,)");
  // The one mesh needs the file: nothing would be left to show, so the reason is the refusal.
  auto used = importGlb(test::makeGlb(second, quadBin()));
  ASSERT_FALSE(used.ok());
  // The error is the reason for the dropped primitive, without the words "is left out" that the
  // log puts between the place and the cause.
  EXPECT_EQ(used.error(), "Mesh 1 primitive 0: Buffer view 1 reads buffer 1, which has no data");
  EXPECT_TRUE(log.contains(
      LogLevel::Warning,
      "Mesh 1 primitive 0 is left out: Buffer view 1 reads buffer 1, which has no data"));
}

// Without scenes, the nodes that are no other node's child go under the root, in file order: "p"
// and "q". Node 1 is a child of "p" and must not appear a second time. "q" is kept although it has
// neither mesh nor children.
TEST(Importer, FileWithoutScenesShowsAllRootNodes) {
  Model model = load(quadFile(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                              R"("nodes":[{"name":"p","children":[1]},{"mesh":0},{"name":"q"}])"));
  ASSERT_EQ(model.root().children.size(), 2u);
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(model.root().children[0])].name, "p");
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(model.root().children[1])].name, "q");
  // Neither the node nor its mesh has a name: the engine names it after the glTF node.
  const SceneNode& p = model.nodes[static_cast<std::size_t>(model.root().children[0])];
  // The number is the node's index in the file, 1, and not its index in the model, where the root
  // shifts it.
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(p.children[0])].name, "node1");
}

// Builds a file whose two views exist just in compressed form. Each view points to buffer 1 for
// its uncompressed place, and its extension points to buffer 0, the GLB's data, for the bytes to
// decode.
TEST(Importer, MeshoptCompressedViewsAreDecoded) {
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
  // The encoders need room for the worst case and return the size they used, so each output is
  // allocated at its bound and then cut down. Here it is 4 vertices of 12 bytes.
  std::vector<std::uint8_t> vertexData(meshopt_encodeVertexBufferBound(4, 12));
  vertexData.resize(
      meshopt_encodeVertexBuffer(vertexData.data(), vertexData.size(), positions.data(), 4, 12));
  // The bound for indices depends on both counts, 6 indices and 4 vertices.
  std::vector<std::uint8_t> indexData(meshopt_encodeIndexBufferBound(6, 4));
  indexData.resize(
      meshopt_encodeIndexBuffer(indexData.data(), indexData.size(), indices.data(), 6));
  // The compressed vertices come first and are padded with zeros to a multiple of 4, so the
  // indices start aligned. The JSON gives the size without the padding, as the decoder has to get
  // the exact encoded length.
  std::vector<std::uint8_t> bin = vertexData;
  while (bin.size() % 4) bin.push_back(0);
  const std::size_t indexAt = bin.size();
  bin.insert(bin.end(), indexData.begin(), indexData.end());
  // Buffer 1 is marked as a fallback and has no data: its 60 bytes describe the decoded layout, 48
  // for positions and 12 for indices. The decoded size of a view is count times byteStride, 4 * 12
  // and 6 * 2.
  const std::string json =
      R"({"asset":{"version":"2.0"},"extensionsRequired":["EXT_meshopt_compression"],)"
      R"("buffers":[{"byteLength":)" +
      std::to_string(bin.size()) +
      R"(},)"
      R"({"byteLength":60,"extensions":{"EXT_meshopt_compression":{"fallback":true}}}],)"
      R"("bufferViews":[{"buffer":1,"byteLength":48,"byteStride":12,"extensions":{"EXT_meshopt_compression":)"
      R"({"buffer":0,"byteLength":)" +
      std::to_string(vertexData.size()) +
      R"(,"byteStride":12,"count":4,"mode":"ATTRIBUTES"}}},)"
      R"({"buffer":1,"byteOffset":48,"byteLength":12,"extensions":{"EXT_meshopt_compression":)"
      R"({"buffer":0,"byteOffset":)" +
      std::to_string(indexAt) + R"(,"byteLength":)" + std::to_string(indexData.size()) +
      R"(,"byteStride":2,"count":6,"mode":"TRIANGLES"}}}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"nodes":[{"mesh":0}]})";
  Model model = load(json, bin);
  const Geometry& g = model.geometries[0];
  EXPECT_THAT(g.indices, ElementsAre(0, 1, 2, 0, 2, 3));
  EXPECT_THAT(g.positions, ElementsAre(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 1, 0),
                                       glm::vec3(0, 1, 0)));

  // Damaged compressed data is refused, not read.
  bin[1] ^= 0xFF;
  // Bytes 1 and 2 belong to the compressed vertices, which start at 0, so the error names view 0.
  // Byte 0 is left as it was. The file's one mesh depends on that view, and therefore the whole
  // import is refused.
  bin[2] ^= 0xFF;
  auto broken = importGlb(test::makeGlb(json, bin));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "Buffer view 0: meshopt data cannot be decoded");
}

// The extension draws one node many times, with a transform per instance taken from accessors.
// Only translations are given here, so rotation and scale stay neutral.
TEST(Importer, GpuInstancingGivesInstanceTransforms) {
  auto bin = quadBin();
  test::Bin extra;
  // Two VEC3 values, 24 bytes, which bring the bin to 84. They are read through view 2 and
  // accessor 2, the first ones after the quad's own.
  extra.add<float>({0, 0, 0, 10, 0, 0});  // two translations at 60
  bin.insert(bin.end(), extra.bytes().begin(), extra.bytes().end());
  const std::string json = quadFile(
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
      R"("nodes":[{"mesh":0,"extensions":{"EXT_mesh_gpu_instancing":{"attributes":{"TRANSLATION":2}}}}])",
      84, R"({"buffer":0,"byteOffset":60,"byteLength":24})",
      R"({"bufferView":2,"componentType":5126,"count":2,"type":"VEC3"})");
  Model model = load(json, bin);
  const SceneNode& node = model.nodes[static_cast<std::size_t>(model.meshes[1])];
  ASSERT_EQ(node.instanceTransforms.size(), 2u);
  // glm matrices are stored by column, so [1][3] is the fourth column of the second instance,
  // which holds its translation.
  EXPECT_EQ(node.instanceTransforms[1][3], glm::vec4(10, 0, 0, 1));
  // The instances span 0 to 1 and 10 to 11 along x, so the world box must include the instance
  // transforms to be 11 wide.
  EXPECT_NEAR(model.worldBounds(0).size().x, 11.0f, 1e-5);
}

// One material that sets nearly every core value away from its default, so that a value that isn't
// read shows up as a mismatch. Its image is external and stays empty, but the texture references
// are kept all the same.
TEST(Importer, MaterialsKeepFactorsTexturesAndExtensions) {
  const std::string json = quadFile(
      R"("extensionsUsed":["KHR_texture_transform","KHR_materials_emissive_strength","KHR_materials_unlit"],)"
      R"("samplers":[{"magFilter":9728,"wrapS":33071}],"images":[{"uri":"a.png"}],"textures":[{"source":0,"sampler":0}],)"
      R"("materials":[{"name":"m","pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,0.5],)"
      R"("baseColorTexture":{"index":0,"texCoord":1,"extensions":{"KHR_texture_transform":{"offset":[0.5,0],"scale":[2,2]}}},)"
      R"("metallicFactor":0.1,"roughnessFactor":0.7},"normalTexture":{"index":0,"scale":0.5},)"
      R"("emissiveFactor":[1,1,0],"alphaMode":"MASK","alphaCutoff":0.3,"doubleSided":true,)"
      R"("extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":4},"KHR_materials_unlit":{}}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],"nodes":[{"mesh":0}])");
  Model model = load(json);
  ASSERT_EQ(model.materials.size(), 1u);
  const Material& m = model.materials[0];
  EXPECT_EQ(m.name, "m");
  EXPECT_EQ(m.baseColorFactor, glm::vec4(1, 0.5f, 0.25f, 0.5f));
  EXPECT_EQ(m.baseColorTexture.texture, 0);
  EXPECT_EQ(m.baseColorTexture.texCoord, 1u);
  ASSERT_TRUE(m.baseColorTexture.transform.has_value());
  // The transform is stored beside the texture reference and not applied to the vertices' texture
  // coordinates.
  EXPECT_EQ(m.baseColorTexture.transform->offset, glm::vec2(0.5f, 0));
  EXPECT_EQ(m.baseColorTexture.transform->scale, glm::vec2(2, 2));
  EXPECT_FLOAT_EQ(m.metallicFactor, 0.1f);
  EXPECT_FLOAT_EQ(m.roughnessFactor, 0.7f);
  EXPECT_FLOAT_EQ(m.normalTexture.scale, 0.5f);
  EXPECT_EQ(m.emissiveFactor, glm::vec3(1, 1, 0));
  // The strength is kept apart from the emissive factor above, which still reads (1, 1, 0) and not
  // (4, 4, 0).
  EXPECT_EQ(m.emissiveStrength, 4.0f);
  // The extension is an empty object: its presence alone sets the flag.
  EXPECT_TRUE(m.unlit);
  EXPECT_EQ(m.alphaMode, AlphaMode::Mask);
  EXPECT_FLOAT_EQ(m.alphaCutoff, 0.3f);
  EXPECT_TRUE(m.doubleSided);
  // The material index belongs to the node, not to the geometry.
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(model.meshes[1])].material, 0);
  ASSERT_EQ(model.samplers.size(), 1u);
  // The sampler numbers are the OpenGL constants that glTF uses: 9728 is nearest and 33071 clamp
  // to edge.
  EXPECT_EQ(model.samplers[0].magFilter, Filter::Nearest);
  EXPECT_EQ(model.samplers[0].wrapS, Wrap::ClampToEdge);
  EXPECT_EQ(model.textures[0].sampler, 0);
}

// The first material has many extensions at once, and the other three test the refractive index
// alone. Some extensions in it, such as KHR_materials_ior, aren't listed in extensionsUsed and are
// read nevertheless.
TEST(Importer, MaterialLayersKeepTheirValuesTexturesAndDefaults) {
  const std::string json = quadFile(
      R"("extensionsUsed":["KHR_materials_clearcoat","KHR_materials_sheen","KHR_materials_volume",)"
      R"("KHR_materials_dispersion","KHR_materials_variants","EXT_future"],)"
      R"("images":[{"uri":"a.png"}],"textures":[{"source":0},{"source":0}],)"
      R"("materials":[{"extensions":{)"
      R"("KHR_materials_ior":{"ior":1.33},)"
      R"("KHR_materials_specular":{"specularFactor":0.5,"specularColorTexture":{"index":1,"texCoord":1}},)"
      R"("KHR_materials_clearcoat":{"clearcoatFactor":3,"clearcoatNormalTexture":{"index":0,"scale":0.5,)"
      R"("extensions":{"KHR_texture_transform":{"rotation":1,"texCoord":1}}}},)"
      R"("KHR_materials_sheen":{"sheenColorFactor":[2,0.5,-1],"sheenRoughnessTexture":{"index":1}},)"
      R"("KHR_materials_transmission":{},)"
      R"("KHR_materials_volume":{"thicknessFactor":-1,"attenuationDistance":0,"attenuationColor":[0.5,0.25,1]},)"
      R"("KHR_materials_iridescence":{"iridescenceFactor":1,"iridescenceThicknessTexture":{"index":0}},)"
      R"("KHR_materials_anisotropy":{"anisotropyStrength":0.5,"anisotropyRotation":1.5},)"
      R"("KHR_materials_dispersion":{"dispersion":0.2}}},)"
      R"({"extensions":{"KHR_materials_ior":{"ior":0}}},{"extensions":{"KHR_materials_ior":{"ior":0.5}}},{}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],"nodes":[{"mesh":0}])");
  Model model = load(json);
  ASSERT_EQ(model.materials.size(), 4u);
  const Material& m = model.materials[0];
  EXPECT_FLOAT_EQ(m.ior, 1.33f);
  // The layers are optional values that are set when the material has the extension. These
  // assertions stop the test before the lines below would dereference an empty one.
  ASSERT_TRUE(m.specular && m.clearcoat && m.sheen && m.transmission && m.volume);
  ASSERT_TRUE(m.iridescence && m.anisotropy);
  EXPECT_FLOAT_EQ(m.specular->factor, 0.5f);
  // The file gives no colour factor, so white is used; a missing factor must not turn the colour
  // texture black.
  EXPECT_EQ(m.specular->colorFactor, glm::vec3(1));
  EXPECT_FALSE(m.specular->texture.present());
  EXPECT_EQ(m.specular->colorTexture.texture, 1);
  EXPECT_EQ(m.specular->colorTexture.texCoord, 1u);
  // Out of range values become the nearest valid ones.
  EXPECT_FLOAT_EQ(m.clearcoat->factor, 1.0f);
  EXPECT_FLOAT_EQ(m.clearcoat->roughnessFactor, 0.0f);
  EXPECT_EQ(m.clearcoat->normalTexture.texture, 0);
  EXPECT_FLOAT_EQ(m.clearcoat->normalTexture.scale, 0.5f);
  ASSERT_TRUE(m.clearcoat->normalTexture.transform.has_value());
  EXPECT_FLOAT_EQ(m.clearcoat->normalTexture.transform->rotation, 1.0f);
  // The transform has a texCoord of its own, which is kept there and is separate from the texture
  // reference's.
  EXPECT_EQ(m.clearcoat->normalTexture.transform->texCoord, 1u);
  // Clamped per component: (2, 0.5, -1) becomes (1, 0.5, 0).
  EXPECT_EQ(m.sheen->colorFactor, glm::vec3(1, 0.5f, 0));
  EXPECT_EQ(m.sheen->roughnessTexture.texture, 1);
  // The extension is an empty object, so the layer exists with the default factor 0.
  EXPECT_FLOAT_EQ(m.transmission->factor, 0.0f);
  EXPECT_FLOAT_EQ(m.volume->thicknessFactor, 0.0f);
  // A distance of 0 would mean dividing by zero when absorption is worked out, so it is read as
  // infinity, which absorbs nothing.
  EXPECT_TRUE(std::isinf(m.volume->attenuationDistance));
  EXPECT_EQ(m.volume->attenuationColor, glm::vec3(0.5f, 0.25f, 1));
  // These three values are absent from the file and come from the defaults: an index of 1.3 and a
  // thickness from 100 to 400.
  EXPECT_FLOAT_EQ(m.iridescence->ior, 1.3f);
  EXPECT_FLOAT_EQ(m.iridescence->thicknessMinimum, 100.0f);
  EXPECT_FLOAT_EQ(m.iridescence->thicknessMaximum, 400.0f);
  EXPECT_EQ(m.iridescence->thicknessTexture.texture, 0);
  EXPECT_FLOAT_EQ(m.anisotropy->strength, 0.5f);
  EXPECT_FLOAT_EQ(m.anisotropy->rotation, 1.5f);
  EXPECT_FLOAT_EQ(m.dispersion, 0.2f);
  // Zero keeps its own meaning; below one is the vacuum's; none is glass.
  EXPECT_FLOAT_EQ(model.materials[1].ior, 0.0f);
  EXPECT_FLOAT_EQ(model.materials[2].ior, 1.0f);
  EXPECT_FLOAT_EQ(model.materials[3].ior, 1.5f);
  // A material without extensions has its layers unset, not set to neutral values.
  EXPECT_FALSE(model.materials[3].clearcoat || model.materials[3].sheen ||
               model.materials[3].specular || model.materials[3].transmission);
  // Optional extensions we do not carry out load with a warning each; known ones without.
  std::vector<std::string> parts;
  // The model's warnings are filtered by group, so that others don't disturb the comparison.
  // KHR_materials_variants is in the list of used extensions too and must not appear here.
  for (const ImportWarning& w : model.warnings)
    if (w.group == "extension not drawn") parts.push_back(w.part);
  EXPECT_THAT(parts, ElementsAre("EXT_future"));
}

// Four materials: specular-glossiness with values and empty, then diffuse transmission with values
// and empty.
TEST(Importer, SpecularGlossinessAndDiffuseTransmissionKeepTheirValues) {
  // The diffuse colour takes the base colour's place over the metallic-roughness fallback; out
  // of range values become the nearest valid ones; both load when a file requires them.
  const std::string json = quadFile(
      R"("extensionsUsed":["KHR_materials_pbrSpecularGlossiness","KHR_materials_diffuse_transmission"],)"
      R"("extensionsRequired":["KHR_materials_pbrSpecularGlossiness","KHR_materials_diffuse_transmission"],)"
      R"("images":[{"uri":"a.png"}],"textures":[{"source":0},{"source":0}],)"
      R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1],"baseColorTexture":{"index":1},)"
      R"("metallicRoughnessTexture":{"index":1}},"extensions":{)"
      R"("KHR_materials_pbrSpecularGlossiness":{"diffuseFactor":[0.5,2,0.25,0.5],)"
      R"("diffuseTexture":{"index":0,"texCoord":1},"specularFactor":[0.1,-1,3],"glossinessFactor":0.25,)"
      R"("specularGlossinessTexture":{"index":1}}}},)"
      R"({"extensions":{"KHR_materials_pbrSpecularGlossiness":{}}},)"
      R"({"extensions":{"KHR_materials_diffuse_transmission":{"diffuseTransmissionFactor":1.5,)"
      R"("diffuseTransmissionTexture":{"index":0},"diffuseTransmissionColorFactor":[1,0.5,-2],)"
      R"("diffuseTransmissionColorTexture":{"index":1}}}},)"
      R"({"extensions":{"KHR_materials_diffuse_transmission":{}}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],"nodes":[{"mesh":0}])");
  Model model = load(json);
  ASSERT_EQ(model.materials.size(), 4u);
  const Material& sg = model.materials[0];
  ASSERT_TRUE(sg.specularGlossiness.has_value());
  // The fallback's blue (0, 0, 1, 1) is replaced by the diffuse factor, whose green of 2 is
  // clamped to 1.
  EXPECT_EQ(sg.baseColorFactor, glm::vec4(0.5f, 1, 0.25f, 0.5f));
  // Texture 0 is the diffuse texture; the fallback's base colour texture was 1.
  EXPECT_EQ(sg.baseColorTexture.texture, 0);
  EXPECT_EQ(sg.baseColorTexture.texCoord, 1u);
  // The metallic-roughness texture belongs to the replaced fallback, so it is dropped. Kept, it
  // would be mixed with a workflow that doesn't use it.
  EXPECT_FALSE(sg.metallicRoughnessTexture.present());
  // (0.1, -1, 3) is clamped to (0.1, 0, 1).
  EXPECT_EQ(sg.specularGlossiness->specularFactor, glm::vec3(0.1f, 0, 1));
  EXPECT_FLOAT_EQ(sg.specularGlossiness->glossinessFactor, 0.25f);
  EXPECT_EQ(sg.specularGlossiness->specularGlossinessTexture.texture, 1);
  // The empty extension object still selects the workflow, with white diffuse and specular colours
  // and a glossiness of 1.
  const Material& plainSg = model.materials[1];
  ASSERT_TRUE(plainSg.specularGlossiness.has_value());
  EXPECT_EQ(plainSg.baseColorFactor, glm::vec4(1));
  EXPECT_EQ(plainSg.specularGlossiness->specularFactor, glm::vec3(1));
  EXPECT_FLOAT_EQ(plainSg.specularGlossiness->glossinessFactor, 1.0f);
  EXPECT_FALSE(plainSg.diffuseTransmission.has_value());

  const Material& dt = model.materials[2];
  ASSERT_TRUE(dt.diffuseTransmission.has_value());
  // 1.5 is clamped to 1, and in the colour factor below -2 becomes 0.
  EXPECT_FLOAT_EQ(dt.diffuseTransmission->factor, 1.0f);
  EXPECT_EQ(dt.diffuseTransmission->texture.texture, 0);
  EXPECT_EQ(dt.diffuseTransmission->colorFactor, glm::vec3(1, 0.5f, 0));
  EXPECT_EQ(dt.diffuseTransmission->colorTexture.texture, 1);
  EXPECT_FALSE(dt.specularGlossiness.has_value());
  // An empty object sets the layer with a factor of 0, so it transmits nothing, and with a white
  // colour.
  ASSERT_TRUE(model.materials[3].diffuseTransmission.has_value());
  EXPECT_FLOAT_EQ(model.materials[3].diffuseTransmission->factor, 0.0f);
  EXPECT_EQ(model.materials[3].diffuseTransmission->colorFactor, glm::vec3(1));
  // Both extensions are carried out, so neither may be reported as not drawn.
  for (const ImportWarning& w : model.warnings) EXPECT_NE(w.group, "extension not drawn") << w.part;
}

TEST(Importer, MaterialLayerTexturesAreCheckedLikeTheCoreOnes) {
  // Out of range factors are corrected, but a broken reference or a wrong JSON type refuses the
  // file. The cases are texture indices past the single texture, texCoord 9 and 8, a scale with
  // one number instead of two, a string for a number and an array for an object.
  for (
      const char* layer :
      {R"("KHR_materials_clearcoat":{"clearcoatRoughnessTexture":{"index":5}})",
       R"("KHR_materials_sheen":{"sheenColorTexture":{"index":0,"texCoord":9}})",
       R"("KHR_materials_volume":{"thicknessTexture":{"index":0,"extensions":{"KHR_texture_transform":{"scale":[1]}}}})",
       R"("KHR_materials_transmission":{"transmissionFactor":"high"})",
       R"("KHR_materials_anisotropy":[1])",
       R"("KHR_materials_pbrSpecularGlossiness":{"specularGlossinessTexture":{"index":3}})",
       R"("KHR_materials_diffuse_transmission":{"diffuseTransmissionColorTexture":{"index":0,"texCoord":8}})"}) {
    // The layer becomes the sole extension of material 0, so nothing else in the file can cause
    // the error.
    const std::string json = quadFile(
        std::string(R"("images":[{"uri":"a.png"}],"textures":[{"source":0}],)") +
        R"("materials":[{"extensions":{)" + layer + "}}]," +
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],"nodes":[{"mesh":0}])");
    auto model = importGlb(test::makeGlb(json, quadBin()));
    ASSERT_FALSE(model.ok()) << layer;
    // The prefix is compared and not the full text, since the seven cases fail for different
    // reasons. It makes sure that the message names the material.
    EXPECT_THAT(model.error(), testing::StartsWith("Material 0")) << layer;
  }
}

// Joint and skeleton numbers in the file refer to glTF nodes and have to be translated to model
// nodes. The test looks the joints up by name, so it doesn't depend on how the nodes are numbered.
TEST(Importer, SkinsMapJointsToSceneNodes) {
  auto bin = quadBin();
  test::Bin matrices;
  // Two identity matrices, written column by column, with joint j moved by j along x. At 64 bytes
  // each they take the bin from 60 to 188.
  for (int j = 0; j < 2; ++j)
    matrices.add<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(j), 0, 0, 1});
  bin.insert(bin.end(), matrices.bytes().begin(), matrices.bytes().end());
  std::string json =
      quadFile(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
               R"("skins":[{"joints":[1,2],"inverseBindMatrices":2,"skeleton":1}],)"
               R"("nodes":[{"mesh":0,"skin":0},{"name":"hip","children":[2]},{"name":"knee"}],)"
               R"("scenes":[{"nodes":[0,1]}])",
               188, R"({"buffer":0,"byteOffset":60,"byteLength":128})",
               R"({"bufferView":2,"componentType":5126,"count":2,"type":"MAT4"})");
  // This box encloses the quad, so an unskinned mesh would keep it, as the test of the declared
  // bounds shows. That makes it possible to tell the two boxes apart below.
  json.replace(json.find(R"("min":[0,0,0],"max":[1,1,0])"), 27,
               R"("min":[-5,-5,-5],"max":[5,5,5])");
  Model model = load(json, bin);
  ASSERT_EQ(model.skins.size(), 1u);
  const Skin& skin = model.skins[0];
  ASSERT_EQ(skin.joints.size(), 2u);
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(skin.joints[0])].name, "hip");
  EXPECT_EQ(model.nodes[static_cast<std::size_t>(skin.joints[1])].name, "knee");
  // The file gives node 1 as the skeleton, which is also the first joint, so both must be
  // translated to the same model node.
  EXPECT_EQ(skin.skeleton, skin.joints[0]);
  // The fourth column of the second matrix holds the move by 1 along x. A reader that took the
  // values row by row would fail here.
  EXPECT_EQ(skin.inverseBindMatrices[1][3], glm::vec4(1, 0, 0, 1));
  // Skinned: the box of the vertices, not the declared one.
  EXPECT_EQ(model.geometries[0].localBounds.min, glm::vec3(0, 0, 0));
  EXPECT_EQ(model.geometries[0].localBounds.max, glm::vec3(1, 1, 0));
  EXPECT_EQ(summarizeModel(model, "s.glb", 0).boneCount, 2u);
}

// The skin has 2 joints, so indices 0 and 1 are valid. An influence with a higher index is removed
// by setting both its index and its weight to 0, which keeps later lookups in the joint list
// within range.
TEST(Importer, JointIndicesBeyondTheSkinAreDropped) {
  auto bin = quadBin();
  test::Bin extra;
  // Four indices per vertex. Vertex 1 has (1, 7, 0, 0), where 7 is beyond the skin; vertex 3 has
  // the valid index 1 four times.
  extra.add<std::uint8_t>({0, 1, 0, 0, 1, 7, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1});  // joints at 60
  // The weights belong to the same vertices: vertex 1 splits its weight evenly between joints 1
  // and 7. With 16 and 64 bytes added, the bin is 140 long.
  extra.add<float>(
      {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f});  // at 76
  bin.insert(bin.end(), extra.bytes().begin(), extra.bytes().end());
  std::string json = quadFile(
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":2,"WEIGHTS_0":3}}]}],)"
      R"("skins":[{"joints":[1,2]}],"nodes":[{"name":"body","mesh":0,"skin":0},{},{}],)"
      R"("scenes":[{"nodes":[0,1,2]}])",
      140,
      R"({"buffer":0,"byteOffset":60,"byteLength":16},{"buffer":0,"byteOffset":76,"byteLength":64})",
      R"({"bufferView":2,"componentType":5121,"count":4,"type":"VEC4"},)"
      R"({"bufferView":3,"componentType":5126,"count":4,"type":"VEC4"})");
  LogCapture log;
  Model model = load(json, bin);
  const Geometry& g = model.geometries[0];
  // The file stores the indices as bytes, and the geometry holds them as 16-bit values.
  EXPECT_EQ(g.joints0[1], glm::u16vec4(1, 0, 0, 0));
  // The weight of joint 7 is gone, and the 0.5 of joint 1 isn't scaled up to make the sum 1 again.
  EXPECT_EQ(g.weights0[1], glm::vec4(0.5f, 0.0f, 0.0f, 0.0f));
  // Repeating a valid joint is allowed, so this vertex isn't changed.
  EXPECT_EQ(g.joints0[3], glm::u16vec4(1, 1, 1, 1));
  // The message names the node that joins mesh and skin, and gives the joint count that the
  // indices were compared with.
  EXPECT_TRUE(
      log.contains(LogLevel::Warning, "body: joint indices beyond skin 0 (2 joints) are dropped"));
}

}  // namespace
}  // namespace ombrix::engine
