// Small crafted files, each broken in one way, with the exact message the importer must give.
// Every row starts from the same valid triangle and replaces one piece of its JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"

namespace ombrix::engine {
namespace {

// Three float positions (36 bytes), then four 16-bit indices {0, 1, 2, 9}; the primitive uses
// the first three.
const char* const kTriangle =
    R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":44}],)"
    R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":8}],)"
    R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
    R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
    R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
    R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";

// These 44 bytes match the buffer's byteLength: view 0 is bytes 0 to 35, view 1 is bytes 36 to 43.
// The 9 sits in the last two bytes, past the count of accessor 1, so the plain fixture never uses
// it. Rows reach it by moving an offset: byteOffset 2 in view 1 turns the triangle into {1, 2, 9},
// and byteOffset 6 makes 9 the one sparse index.
std::vector<std::uint8_t> triangleBin() {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 9});
  return bin.bytes();
}

// Changes only the first match, in its own copy of the JSON, so a fragment must be long enough to
// hit the right place. Both accessors have "count":3, for example, and the type after it picks
// one. A bare "nodes" finds the top-level array, which comes before the one inside the scene.
std::string replaced(std::string json, const std::string& from, const std::string& to) {
  const auto at = json.find(from);
  // A fragment that does not occur throws, which fails the test. Returning the JSON unchanged
  // would run the row on a valid file.
  if (at == std::string::npos) throw std::logic_error("fixture has no " + from);
  return json.replace(at, from.size(), to);
}

struct Broken {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores. The test body also compares it to single out one row.
  const char* name;
  const char* from;
  const char* to;
  const char* error;
};

// A change has to trip its own check before another one answers. Four float VEC3s need 48 bytes of
// a 36-byte view, and an offset of 4 makes three of them end at byte 40. FloatIndices also lowers
// the count to 2, because three floats would need 12 bytes of the 8-byte view 1 and so break a
// second rule. SparseValuesPastView reads 2 values of 12 bytes from offset 24, up to byte 48 of
// 36.
const Broken kBroken[] = {
    {"AccessorPastView", R"("count":3,"type":"VEC3")", R"("count":4,"type":"VEC3")",
     "Accessor 0 reads past the end of buffer view 0"},
    {"AccessorOffsetPastView", R"("bufferView":0,"componentType")",
     R"("bufferView":0,"byteOffset":4,"componentType")",
     "Accessor 0 reads past the end of buffer view 0"},
    {"ViewPastBuffer", R"({"buffer":0,"byteLength":36})",
     R"({"buffer":0,"byteOffset":16,"byteLength":36})",
     "Buffer view 0: range 16 + 36 exceeds buffer 0 (44 bytes)"},
    {"BufferPastBinChunk", R"("byteLength":44})", R"("byteLength":48})",
     "Buffer 0: byteLength 48 exceeds the BIN chunk (44 bytes)"},
    {"StrideBelowElement", R"({"buffer":0,"byteLength":36})",
     R"({"buffer":0,"byteLength":36,"byteStride":8})",
     "Accessor 0: byteStride 8 of buffer view 0 is smaller than one element (12 bytes)"},
    // The only triangle is {1, 2, 9}: nothing of the primitive is left to draw.
    {"IndexPastVertices", R"({"bufferView":1,"componentType":5123,"count":3)",
     R"({"bufferView":1,"byteOffset":2,"componentType":5123,"count":3)",
     "Mesh 0 primitive 0: index 9 is out of range (3 vertices)"},
    {"MeshIndex", R"("nodes":[{"mesh":0}])", R"("nodes":[{"mesh":3}])",
     "Node 0: mesh 3 does not exist (meshes: 1)"},
    {"ChildIndex", R"("nodes":[{"mesh":0}])", R"("nodes":[{"mesh":0,"children":[1]}])",
     "Node 0: children 1 does not exist (nodes: 1)"},
    {"SceneNodeIndex", R"("scenes":[{"nodes":[0]}])", R"("scenes":[{"nodes":[5]}])",
     "Scene 0: nodes 5 does not exist (nodes: 1)"},
    {"DefaultScene", R"("scenes":[{"nodes":[0]}])", R"("scenes":[{"nodes":[0]}],"scene":1)",
     "glTF: scene 1 does not exist (scenes: 1)"},
    {"TwoParents", R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}])",
     R"("nodes":[{"mesh":0},{"children":[0]},{"children":[0]}],"scenes":[{"nodes":[1,2]}])",
     "Node 0 is a child of more than one node"},
    {"SelfParent", R"("nodes":[{"mesh":0}])", R"("nodes":[{"mesh":0,"children":[0]}])",
     "Scene 0 lists node 0, which is a child of node 0"},
    {"ComponentType", R"("componentType":5123)", R"("componentType":5124)",
     "Accessor 1: componentType 5124 is not valid"},
    {"AccessorType", R"("type":"VEC3")", R"("type":"VEC5")",
     "Accessor 0: type \"VEC5\" is not valid"},
    {"CountBeyondLimit", R"("count":3,"type":"VEC3")", R"("count":4294967296,"type":"VEC3")",
     "Accessor 0: count 4294967296 is too large"},
    {"NegativeOffset", R"({"buffer":0,"byteOffset":36)", R"({"buffer":0,"byteOffset":-4)",
     "Buffer view 1: byteOffset is negative"},
    {"NormalizedFloat", R"("componentType":5126,"count":3)",
     R"("componentType":5126,"normalized":true,"count":3)",
     "Accessor 0: normalized is set for a float or 32-bit integer component type"},
    {"PrimitiveMode", R"("indices":1})", R"("indices":1,"mode":7})",
     "Mesh 0 primitive 0: mode 7 is not valid"},
    {"PositionNotVec3", R"("type":"VEC3","min")", R"("type":"VEC2","min")",
     "Mesh 0 primitive 0 POSITION: accessor 0 is VEC2, expected 3 components"},
    {"FloatIndices", R"("componentType":5123,"count":3)", R"("componentType":5126,"count":2)",
     "Mesh 0 primitive 0 indices: accessor 1 is not an unsigned integer SCALAR"},
    {"SparseIndexOutOfRange", R"("max":[1,1,0]})",
     R"("max":[1,1,0],"sparse":{"count":1,"indices":{"bufferView":1,"byteOffset":6,"componentType":5123},"values":{"bufferView":0}}})",
     "Accessor 0: sparse index 9 is out of range (3 elements)"},
    {"SparseValuesPastView", R"("max":[1,1,0]})",
     R"("max":[1,1,0],"sparse":{"count":2,"indices":{"bufferView":1,"componentType":5123},"values":{"bufferView":0,"byteOffset":24}}})",
     "Accessor 0: sparse values read past the end of buffer view 0"},
    {"RequiredExtension", R"({"asset")",
     R"({"extensionsRequired":["KHR_materials_future"],"asset")",
     "Unsupported required extension KHR_materials_future"},
    {"Version", R"("version":"2.0")", R"("version":"1.0")", "Unsupported glTF version 1.0"},
    {"TextureIndex", R"("nodes")",
     R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":2}}}],"nodes")",
     "Material 0 baseColorTexture: index 2 does not exist (textures: 0)"},
    {"MaterialIndex", R"("indices":1})", R"("indices":1,"material":0})",
     "Mesh 0 primitive 0: material 0 does not exist (materials: 0)"},
    {"RotationOutputType", R"("nodes")",
     R"("animations":[{"samplers":[{"input":1,"output":0}],"channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}}]}],"nodes")",
     "Animation 0 sampler 0 output: accessor 0 is VEC3, expected 4 components"},
    {"AnimationKeysDescending", R"("nodes")",
     R"("animations":[{"samplers":[{"input":2,"output":0}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}],"nodes")",
     "Animation 0 sampler 0: input times are not in ascending order"},
    {"SkinWithoutMatrices", R"("nodes":[{"mesh":0}])",
     R"("skins":[{"joints":[0],"inverseBindMatrices":0}],"nodes":[{"mesh":0,"skin":0}])",
     "Skin 0: inverseBindMatrices accessor 0 is not float MAT4"},
    {"NotAnInteger", R"("count":3,"type":"VEC3")", R"("count":3.5,"type":"VEC3")",
     "Accessor 0: count is not an integer"},
    {"InfiniteNumber", R"("min":[0,0,0])", R"("min":[0,0,1e999])",
     "Invalid glTF JSON: Problem while parsing a number"},
    {"MissingAsset", R"({"asset":{"version":"2.0"},)", "{", "Invalid glTF: asset is missing"},
};

// The rows run under the suite name Rows/BrokenInput, so the plain tests below can share the name
// BrokenInput without using this fixture.
class BrokenInput : public testing::TestWithParam<Broken> {};

TEST_P(BrokenInput, IsRefusedWithAMessageThatSaysWhere) {
  const Broken& b = GetParam();
  std::string json = replaced(kTriangle, b.from, b.to);
  // One replacement is not enough for this row. Its animation reads key times from accessor 2,
  // which the fixture lacks, so an accessor, a view and the bytes behind them are added here.
  if (std::string(b.name) == "AnimationKeysDescending") {
    // A third accessor with key times 2, 1, 3 (the last three indices read as floats would be
    // ascending, so this one carries its own data).
    json = replaced(
        json, R"("type":"SCALAR"}])",
        R"("type":"SCALAR"},{"bufferView":2,"componentType":5126,"count":3,"type":"SCALAR"}])");
    // View 2 starts at byte 44, where the triangle's data ends, and holds three floats in 12
    // bytes.
    json = replaced(json, R"("byteLength":8}])",
                    R"("byteLength":8},{"buffer":0,"byteOffset":44,"byteLength":12}])");
    // The buffer has to grow to 44 + 12 = 56 bytes, or view 2 would lie outside it and the file
    // would be refused for that reason.
    json = replaced(json, R"("byteLength":44})", R"("byteLength":56})");
    auto bin = triangleBin();
    test::Bin times;
    times.add<float>({2, 1, 3});
    // The times go at the very end, since view 2 expects them right after the 44 bytes of the
    // triangle.
    bin.insert(bin.end(), times.bytes().begin(), times.bytes().end());
    auto model = importGlb(test::makeGlb(json, bin));
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.error(), b.error);
    // The common path below would pair this JSON with the 44-byte data, and the declared 56 bytes
    // would then exceed the BIN chunk.
    return;
  }
  auto model = importGlb(test::makeGlb(json, triangleBin()));
  ASSERT_FALSE(model.ok()) << "loaded: " << json;
  // The whole text is compared, so a refusal by a different check, or one that names the wrong
  // element, fails too.
  EXPECT_EQ(model.error(), b.error);
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenInput, testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// The control for all rows: because the unchanged fixture loads, a row's refusal comes from its
// replacement. The indices must stop at {0, 1, 2}, which also shows that the count, not the size
// of the view, decides how many are read.
TEST(BrokenInput, TheUnbrokenFixtureLoads) {
  auto model = importGlb(test::makeGlb(kTriangle, triangleBin()));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->geometries.size(), 1u);
  EXPECT_EQ(model->geometries[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(BrokenInput, JsonPaddedWithZeroBytesLoads) {
  // The zeros come from a counted string, because a literal with '\0' in it would end at the first
  // one when appended.
  auto bytes = test::makeGlb(std::string(kTriangle) + std::string(3, '\0'), triangleBin());
  auto model = importGlb(bytes);
  EXPECT_TRUE(model.ok()) << model.error();
}

TEST(BrokenInput, DecodedDataIsBoundedBeforeAllocating) {
  // An accessor without a buffer view is all zeros: its size comes from the JSON alone.
  std::string json = replaced(kTriangle, R"({"bufferView":0,"componentType":5126,"count":3)",
                              R"({"componentType":5126,"count":1073741824)");
  // 1073741824 positions of 12 bytes are 12 GiB, asked for by a file of a few hundred bytes. The
  // count itself is below the 4294967296 that the table's row has refused as too large, so it is
  // the memory bound that must answer, here with the default options.
  auto huge = importGlb(test::makeGlb(json, triangleBin()));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "Mesh 0 primitive 0 POSITION needs more memory than a model may use");

  ImportOptions small;
  // The intact triangle needs 36 bytes for its positions, more than these 16. The same message as
  // above shows that the limit follows this option.
  small.maxGeometryBytes = 16;
  auto limited = importGlb(test::makeGlb(kTriangle, triangleBin()), small);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error(), "Mesh 0 primitive 0 POSITION needs more memory than a model may use");
}

TEST(BrokenInput, ManyNodesSharingAMeshOfManyPrimitivesAreBounded) {
  // 300 nodes x 300 primitives would be 90 000 engine meshes from 20 KB of JSON.
  std::string primitives, nodes;
  for (int i = 0; i < 300; ++i) {
    // Each primitive but the first is preceded by a comma, so the pieces join into a valid array.
    // They have no indices and share accessor 0.
    primitives += std::string(i ? "," : "") + R"({"attributes":{"POSITION":0}})";
    nodes += std::string(i ? "," : "") + R"({"mesh":0})";
  }
  std::string json =
      replaced(kTriangle, R"({"attributes":{"POSITION":0},"indices":1})", primitives);
  // The scenes array is dropped along with the old node list. The expected message shows that the
  // nodes are still counted without a scene to name them.
  json = replaced(json, R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}])",
                  R"("nodes":[)" + nodes + "]");
  ImportOptions options;
  // 1 MiB is ample for the positions: 300 primitives of 36 bytes are 10 800 bytes. Spread over 90
  // 000 meshes it leaves less than 12 bytes each, so the tree is what exceeds it.
  options.maxGeometryBytes = 1 << 20;
  auto model = importGlb(test::makeGlb(json, triangleBin()), options);
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error(), "The scene tree needs more memory than a model may use");
}

// Every proper prefix, from no bytes at all to one byte short of the file, must be refused with a
// message; none may load. The full length is left out of the loop because that file is valid.
TEST(BrokenInput, EveryTruncationOfAValidFileIsRefusedOrLoads) {
  const auto bytes = test::makeGlb(kTriangle, triangleBin());
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // The copy holds just the prefix, so a read past the cut leaves the vector instead of finding
    // the rest of the file.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    auto model = importGlb(cut);
    ASSERT_FALSE(model.ok()) << size;
    EXPECT_FALSE(model.error().empty());
  }
}

}  // namespace
}  // namespace ombrix::engine

namespace ombrix::engine {
namespace {

// Inputs the fuzzer once crashed on; each must now load or be refused with a message.
TEST(FuzzFindings, EachKeptInputLoadsOrIsRefused) {
  // Counts the inputs, so that an empty directory cannot pass as a success.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(OMBRIX_FUZZ_REGRESSIONS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Every entry is read whatever its extension. One that cannot be opened gives an empty vector.
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    auto model = importGlb(bytes);
    // A model that loads also goes through the analysis, which has to survive odd geometry as
    // well. The results are dropped: finishing without a crash is the check.
    if (model.ok()) {
      (void)summarizeModel(*model, "finding.glb", bytes.size());
      (void)fitModel(*model);
    } else {
      EXPECT_FALSE(model.error().empty()) << entry.path();
    }
    ++count;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace ombrix::engine
