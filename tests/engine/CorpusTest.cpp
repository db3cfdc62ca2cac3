// The shared corpus: real files written by other tools. Expected counts were derived from each
// file's JSON on its own (not with our importer): meshes are primitives of nodes in the shown
// scene, vertices and triangles come from the first use of each mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

const std::filesystem::path kCorpus = OMBRIX_CORPUS_DIR;

// A file that cannot be opened gives an empty vector and no error. The importer then refuses it,
// so a missing model shows up as a failed load in the tests.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Looks at one directory level and takes only names ending in exactly ".glb".
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".glb") names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting keeps the order of failures the same on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

struct Expected {
  const char* file;
  // All are of one type, so two swapped columns in a row still compile. Fox.glb reads: 1 mesh,
  // 1728 vertices, 576 triangles, 3 animations, 1 material, 1 texture, 24 bones, 162852 bytes.
  std::uint64_t meshes, vertices, triangles, animations, materials, textures, bones, bytes;
};

// Zeros are expectations too. Files with nothing to draw, such as Empty.glb, must load, and
// GeodesicSphere93.glb has 93 meshes but 0 materials, so a default material must not be counted.
const Expected kModels[] = {
    {"AlphaBlend.glb", 2, 28, 14, 0, 2, 1, 0, 4372},
    {"AlphaMask.glb", 1, 4, 2, 0, 1, 1, 0, 28136},
    {"AnimatedMorphCube.glb", 1, 24, 12, 1, 1, 0, 0, 6712},
    {"BoxInterleaved.glb", 1, 24, 12, 0, 1, 0, 0, 1632},
    {"BoxVertexColors.glb", 1, 24, 12, 0, 1, 0, 0, 2880},
    {"CameraPerspOrthoLights.glb", 2, 28, 14, 0, 1, 0, 0, 4288},
    {"ChessBoardDraco.glb", 8, 105523, 178848, 0, 3, 8, 0, 1794452},
    {"CornellBox.glb", 6, 74, 36, 0, 5, 0, 0, 10212},
    {"DamagedHelmet.glb", 1, 14556, 15452, 0, 1, 5, 0, 3773916},
    {"DataUriBufferInGlb.glb", 1, 36, 12, 0, 1, 0, 0, 4848},
    {"Empty.glb", 0, 0, 0, 0, 0, 0, 0, 124},
    {"EmptyNodeScene.glb", 0, 0, 0, 0, 0, 0, 0, 184},
    {"Fox.glb", 1, 1728, 576, 3, 1, 1, 24, 162852},
    {"GeodesicSphere93.glb", 93, 1080, 1076, 0, 0, 0, 0, 79856},
    {"HeartDraco.glb", 1, 540, 180, 0, 1, 0, 0, 4852},
    {"JetFighterKTX2.glb", 9, 40559, 36446, 0, 4, 3, 0, 3564588},
    {"LightsAndCamera.glb", 1, 24, 12, 0, 1, 0, 0, 4032},
    {"Mannequiny.glb", 3, 12597, 13832, 10, 3, 0, 45, 1962532},
    {"Mesh_PrimitiveMode_04_TriStrip.glb", 1, 4, 2, 0, 0, 0, 0, 500},
    {"Mesh_PrimitiveMode_05_TriFan.glb", 1, 4, 2, 0, 0, 0, 0, 500},
    {"Mesh_PrimitiveMode_14_U8Indices.glb", 1, 4, 2, 0, 0, 0, 0, 660},
    {"MorphPrimitivesTest.glb", 2, 30, 32, 0, 2, 1, 0, 54108},
    {"MorphStressTest.glb", 2, 1528, 2412, 3, 2, 3, 0, 575900},
    {"MultipleVertexColors.glb", 1, 625, 960, 0, 0, 0, 0, 42096},
    {"NlaAnimations.glb", 3, 72, 36, 3, 1, 0, 0, 5940},
    {"NoNodes.glb", 0, 0, 0, 0, 0, 0, 0, 292},
    {"NoScene.glb", 1, 24, 12, 0, 1, 0, 0, 1928},
    {"OnlyAccessors.glb", 0, 0, 0, 0, 0, 0, 0, 292},
    {"RiggedFigure.glb", 1, 370, 256, 1, 1, 0, 19, 49812},
    {"SheenChairScene.glb", 6, 23028, 40898, 0, 6, 12, 0, 1648904},
    {"SpecularTest.glb", 24, 23831, 44828, 0, 24, 4, 0, 223376},
    {"VertexCount32bit.glb", 1, 65536, 130380, 0, 1, 0, 0, 3138780},
    {"ZeroSizedBinChunk.glb", 1, 3, 1, 0, 1, 0, 0, 736},
};

// Carries a row to the test and holds nothing itself, so each file is loaded and reported as a
// test of its own.
class CorpusModel : public testing::TestWithParam<Expected> {};

TEST_P(CorpusModel, LoadsWithTheCountsOfItsJson) {
  const Expected& e = GetParam();
  const auto bytes = readFile(kCorpus / "models" / e.file);
  auto model = importGlb(bytes);
  ASSERT_TRUE(model.ok()) << model.error();
  const ModelSummary s = summarizeModel(*model, e.file, bytes.size());
  EXPECT_EQ(s.meshCount, e.meshes);
  EXPECT_EQ(s.totalVertices, e.vertices);
  EXPECT_EQ(s.totalTriangles, e.triangles);
  EXPECT_EQ(s.animationCount, e.animations);
  EXPECT_EQ(s.materialCount, e.materials);
  EXPECT_EQ(s.textureCount, e.textures);
  EXPECT_EQ(s.boneCount, e.bones);
  // The size comes from the bytes read above, so this also ties the row to the very file its
  // counts were taken from.
  EXPECT_EQ(s.fileSize, e.bytes);

  // What the renderer relies on: indices in range, attributes of the vertex count, a tree.
  for (const Geometry& g : model->geometries) {
    for (std::uint32_t i : g.indices) {
      // An index equal to the vertex count is already out of range. ASSERT stops at the first one,
      // as a broken mesh could otherwise report thousands.
      ASSERT_LT(i, g.vertexCount());
    }
    // An empty array means that the mesh lacks the attribute, which is allowed. One that is
    // present needs exactly one element per vertex.
    if (!g.normals.empty()) {
      EXPECT_EQ(g.normals.size(), g.vertexCount());
    }
    if (!g.uv0.empty()) {
      EXPECT_EQ(g.uv0.size(), g.vertexCount());
    }
  }
  // Node 0 is the root and is skipped. Every other node needs a parent with a lower index, which
  // rules out cycles and further roots and lets one forward pass reach each parent before its
  // children. With no nodes or one, the loop does not run.
  for (std::size_t n = 1; n < model->nodes.size(); ++n) {
    ASSERT_GE(model->nodes[n].parent, 0);
    ASSERT_LT(model->nodes[n].parent, static_cast<int>(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, CorpusModel, testing::ValuesIn(kModels), [](const auto& info) {
  std::string name = info.param.file;
  // Cuts off the four characters of ".glb": test names may hold only letters, digits and
  // underscores, so Fox.glb runs as Fox. The next line deals with hyphens for the same reason.
  name = name.substr(0, name.size() - 4);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// Covers the direction the rows cannot: a file added to the directory without a row. A row whose
// file is absent already fails in the test above, where the empty data does not load.
TEST(Corpus, EveryModelHasARow) {
  std::set<std::string> rows;
  for (const Expected& e : kModels) rows.insert(e.file);
  for (const std::string& file : filesIn(kCorpus / "models")) EXPECT_TRUE(rows.count(file)) << file;
}

TEST(Corpus, ClipRangesAreKeyTimesInFrames) {
  struct Clip {
    const char* file;
    // In the order the importer must return them, since the test compares by position. Ends such
    // as 42.5 show that a range is not rounded to whole frames.
    std::vector<std::pair<std::string, float>> clips;  // name, last frame
  };
  const Clip cases[] = {
      {"Fox.glb", {{"Survey", 205.0f}, {"Walk", 42.5f}, {"Run", 69.5f}}},
      {"AnimatedMorphCube.glb", {{"Square", 252.0f}}},
      {"MorphStressTest.glb", {{"Individuals", 562.0f}, {"TheWave", 118.0f}, {"Pulse", 382.0f}}},
      {"RiggedFigure.glb", {{"animation0", 75.0f}}},
  };
  for (const Clip& c : cases) {
    auto model = importGlb(readFile(kCorpus / "models" / c.file));
    ASSERT_TRUE(model.ok()) << c.file;
    // Has to stop on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(model->animationGroups.size(), c.clips.size()) << c.file;
    for (std::size_t i = 0; i < c.clips.size(); ++i) {
      const AnimationGroup& g = model->animationGroups[i];
      EXPECT_EQ(g.name, c.clips[i].first);
      EXPECT_EQ(g.from, 0.0f);
      // The end is a computed float, so it is held to the table within a thousandth of a frame.
      EXPECT_NEAR(g.to, c.clips[i].second, 1e-3) << c.file << " " << g.name;
      for (const TargetedAnimation& a : g.animations) {
        // Exact, unlike the comparison with the table: in these clips every track must start and
        // end on the very frames the group reports. A track therefore needs at least one key.
        EXPECT_EQ(a.frames.front(), g.from);
        EXPECT_EQ(a.frames.back(), g.to);
      }
    }
  }
}

TEST(Corpus, TexturesAreDecodedKtx2Included) {
  auto helmet = importGlb(readFile(kCorpus / "models/DamagedHelmet.glb"));
  ASSERT_TRUE(helmet.ok());
  ASSERT_EQ(helmet->images.size(), 5u);
  for (const Image& image : helmet->images) {
    EXPECT_TRUE(image.decoded());
    // Four bytes per pixel with no padding between rows. Widening the first factor makes the whole
    // product a size_t.
    EXPECT_EQ(image.rgba.size(), std::size_t{image.width} * image.height * 4);
  }
  // Created after the first import and before the second, so it is in place while the KTX2 images
  // are decoded.
  LogCapture log;
  auto jet = importGlb(readFile(kCorpus / "models/JetFighterKTX2.glb"));
  ASSERT_TRUE(jet.ok());
  ASSERT_EQ(jet->images.size(), 3u);
  for (const Image& image : jet->images) {
    EXPECT_TRUE(image.decoded());
    EXPECT_EQ(image.encoding, "KTX2 ETC1S");
    EXPECT_EQ(image.width, 4096u);
    EXPECT_EQ(image.height, 4096u);
  }
  // Decoding must also be silent: a warning fails the test even if all three images have the right
  // size.
  EXPECT_TRUE(log.texts(LogLevel::Warning).empty());
}

TEST(Corpus, DamagedDracoDataIsRefusedOrLoads) {
  const auto original = readFile(kCorpus / "models/HeartDraco.glb");
  // The length of the JSON chunk follows the 12-byte GLB header. It is stored little-endian and
  // copied as it is, so the test expects a little-endian host.
  std::uint32_t jsonLength;
  std::memcpy(&jsonLength, original.data() + 12, 4);
  // 20 is the 12-byte file header plus the 8-byte header of the JSON chunk; the last 8 are the
  // header of the BIN chunk.
  const std::size_t draco = 20 + jsonLength + 8;  // its one buffer view starts the BIN chunk
  // Proves the computed offset before anything is changed. Were it wrong, the damage below would
  // land in other data and the test would say nothing about Draco.
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(original.data() + draco), 5), "DRACO");

  auto wrongMagic = original;
  wrongMagic[draco] = 'X';
  auto refused = importGlb(wrongMagic);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Mesh 0 primitive 0: Draco data cannot be decoded");

  // Damage spread over the compressed data: whatever decodes must still be consistent.
  for (std::size_t at = draco + 8; at < draco + 3144; at += 97) {
    // Each pass starts from the intact file, so only one place is damaged at a time. The steps of
    // 97 bytes give 33 places, from 8 to 3112 bytes into the data, which leaves the "DRACO" mark
    // whole.
    auto damaged = original;
    // XOR with a value other than zero always changes the byte, whatever it held; writing a fixed
    // value might not.
    damaged[at] ^= 0x5A;
    damaged[at + 1] ^= 0xA5;
    auto model = importGlb(damaged);
    // A refusal is a good outcome here, whatever its message.
    if (!model.ok()) continue;
    for (const Geometry& g : model->geometries) {
      for (std::uint32_t i : g.indices) {
        // Damaged data can still decode, but into indices beyond its vertices, which would make
        // the renderer read outside its arrays. The printed offset tells which place did it.
        ASSERT_LT(i, g.vertexCount()) << at;
      }
    }
  }
}

TEST(Corpus, LightsAndCamerasAreKept) {
  auto model = importGlb(readFile(kCorpus / "models/CameraPerspOrthoLights.glb"));
  ASSERT_TRUE(model.ok());
  EXPECT_FALSE(model->cameras.empty());
  EXPECT_FALSE(model->lights.empty());
  int withCamera = 0;
  // Adds 1 for each node whose camera is an index; a negative value means none. At least one is
  // needed, since a camera that no node uses would be listed but have no place in the scene.
  for (const SceneNode& n : model->nodes) withCamera += n.camera >= 0;
  EXPECT_GT(withCamera, 0);
}

// Broken or borderline files from other projects' test suites: each loads (the valid ones) or
// is refused with exactly this message.
struct BadFile {
  // Relative to the corpus's "bad" directory, although some of these files are valid.
  const char* file;
  const char* error;  // empty: loads
};

// The message tells which check came first, which the file's name may not. The two glTF1 files are
// refused for their version, before any missing reference matters. A header length of 13 leaves 1
// byte after the 12-byte header, too little for the 8 bytes of a chunk header.
const BadFile kBad[] = {
    {"assimp_BoxBadNormals.glb", ""},
    {"assimp_BoxWithInfinites.glb",
     "Mesh 0 primitive 0: POSITION (accessor 2) holds 24 of 24 vertices that are not finite "
     "(vertex 0: -inf, -0.5, 0.5); the primitive cannot be drawn or framed"},
    {"gltfrs_box_sparse.glb", ""},
    {"sdk_CubeMissingTextureRef_glTF1.glb",
     "Invalid GLB: unsupported version 1 (only glTF 2.0 is supported)"},
    {"sdk_DuckMissingMaterialRef_glTF1.glb",
     "Invalid GLB: unsupported version 1 (only glTF 2.0 is supported)"},
    {"sdk_WrongBinHeaderLength.glb", "Invalid GLB: JSON chunk is empty"},
    {"sdk_WrongJsonLength.glb", "Invalid GLB: JSON chunk length exceeds file size"},
    {"sdk_WrongReportedLength.glb", "Invalid GLB: header length exceeds file size"},
    {"validator_base_buffer_data_uri.glb", ""},
    {"validator_base_buffer_extra_padding.glb", ""},
    {"validator_base_buffer_invalid_uri_data.glb", "Buffer 0: data URI cannot be decoded"},
    {"validator_base_buffer_no_bin_chunk.glb", ""},
    {"validator_base_buffer_valid.glb", ""},
    {"validator_base_buffer_valid_placeholder.glb", ""},
    {"validator_base_buffer_wrong_bytelength.glb",
     "Buffer 0: byteLength 17 exceeds the BIN chunk (16 bytes)"},
    {"validator_base_glb_bom.glb",
     "Invalid glTF JSON: The JSON document has an improper structure: missing or superfluous "
     "commas, braces, missing keys, etc."},
    {"validator_base_glb_chunk_too_big.glb",
     "Invalid GLB: header length 13 leaves no room for a JSON chunk"},
    {"validator_base_glb_empty_file.glb", "Invalid GLB: file is shorter than the 12-byte header"},
    {"validator_base_glb_empty_json_chunk.glb", "Invalid GLB: JSON chunk is empty"},
    {"validator_base_glb_empty_json_object.glb", "Invalid glTF: asset is missing"},
    {"validator_base_glb_extra_data.glb", ""},
    {"validator_base_glb_invalid_json_chunk.glb",
     "Invalid glTF JSON: The JSON document has an improper structure: missing or superfluous "
     "commas, braces, missing keys, etc."},
    {"validator_base_glb_invalid_magic.glb", "Invalid GLB: not a binary glTF file"},
    {"validator_base_glb_invalid_version.glb",
     "Invalid GLB: unsupported version 0 (only glTF 2.0 is supported)"},
    {"validator_base_glb_json_and_two_buffers.glb",
     "Invalid GLB: BIN chunk is not the second chunk"},
    {"validator_base_glb_length_mismatch.glb", "Invalid GLB: header length exceeds file size"},
    {"validator_base_glb_misplaced_bin_chunk.glb",
     "Invalid GLB: BIN chunk is not the second chunk"},
    {"validator_base_glb_no_header.glb", "Invalid GLB: file is shorter than the 12-byte header"},
    {"validator_base_glb_only_bin_chunk.glb", "Invalid GLB: first chunk is not JSON"},
    {"validator_base_glb_only_header.glb",
     "Invalid GLB: header length 12 leaves no room for a JSON chunk"},
    {"validator_base_glb_truncated_chunk_data.glb", "Invalid GLB: header length exceeds file size"},
    {"validator_base_glb_truncated_chunk_header.glb",
     "Invalid GLB: header length 13 leaves no room for a JSON chunk"},
    {"validator_base_glb_two_bin_chunks.glb", "Invalid GLB: first chunk is not JSON"},
    {"validator_base_glb_two_empty_bin_chunks.glb", "Invalid GLB: first chunk is not JSON"},
    {"validator_base_glb_two_empty_json_chunks.glb", "Invalid GLB: JSON chunk is empty"},
    {"validator_base_glb_two_images.glb", ""},
    {"validator_base_glb_two_valid_json_chunks.glb", "Invalid GLB: more than one JSON chunk"},
    {"validator_base_glb_unaligned_chunk.glb", ""},
    {"validator_base_glb_unknown_chunk.glb", "Invalid GLB: first chunk is not JSON"},
    {"validator_base_glb_valid.glb", ""},
    {"validator_base_glb_valid_buffer.glb", ""},
    {"validator_base_glb_zero_chunk_header.glb", "Invalid GLB: first chunk is not JSON"},
    {"validator_base_glb_zero_length.glb",
     "Invalid GLB: header length 0 leaves no room for a JSON chunk"},
    {"validator_base_image_data_uri.glb", ""},
    {"validator_base_image_valid.glb", ""},
};

TEST(Corpus, BrokenFilesLoadOrFailWithTheirMessage) {
  std::set<std::string> rows;
  for (const BadFile& bad : kBad) {
    // Noted before the import, so that the directory check at the end knows the row whatever its
    // result.
    rows.insert(bad.file);
    auto model = importGlb(readFile(kCorpus / "bad" / bad.file));
    if (std::string(bad.error).empty()) {
      // The error is read only if the load failed, as a loaded model has none to give.
      EXPECT_TRUE(model.ok()) << bad.file << ": " << (model.ok() ? "" : model.error());
    } else {
      // Stops the whole test, since the next line needs an error to compare. The rows after it are
      // then not tried.
      ASSERT_FALSE(model.ok()) << bad.file;
      EXPECT_EQ(model.error(), bad.error) << bad.file;
    }
  }
  // A file added to the directory without a row would otherwise go untested.
  for (const std::string& file : filesIn(kCorpus / "bad"))
    EXPECT_TRUE(rows.count(file)) << "no row for " << file;
}

}  // namespace
}  // namespace ombrix::engine
