// Sound models with one broken part: the part is left out with a warning that names it, the rest
// loads and the counts describe what is drawn. Also the WebP textures that web optimisers write.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "engine/TestWebp.h"
#include "platform/Log.h"
#include "support/TestPng.h"

namespace ombrix::engine {
namespace {

// A size x size image whose top half is red and bottom half blue.
std::vector<std::uint8_t> twoRows(int size = 2) {
  // Pixels are RGBA, row by row from the top, so the result holds size * size * 4 bytes: 16 for
  // the default size, where row 0 is red and row 1 is blue.
  std::vector<std::uint8_t> out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      out.insert(out.end(), {static_cast<std::uint8_t>(y < size / 2 ? 255 : 0), 0,
                             static_cast<std::uint8_t>(y < size / 2 ? 0 : 255), 255});
  return out;
}

// The binary part: a quad (4 positions, 6 indices), three indices {0, 1, 9} of which 9 is past
// the quad, two key times, two translations, then `images` one after the other.
struct Fixture {
  std::vector<std::uint8_t> bin;
  // Each view begins with a comma, because fixtureJson pastes this text straight after the five
  // fixed views.
  std::string views;  // the image views, from index 5 on
};

Fixture fixtureBin(const std::vector<std::vector<std::uint8_t>>& images) {
  test::Bin bin;
  // The layout has to agree with the offsets written out in fixtureJson. Twelve floats fill the
  // first 48 bytes, six 16-bit indices end at 60 and three more at 66; the padding moves the key
  // times to 68, they end at 76, and the translations end at 100, where the first image starts.
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})  // 0: positions
      .add<std::uint16_t>({0, 1, 2, 0, 2, 3})           // 48: indices
      .add<std::uint16_t>({0, 1, 9})                    // 60: indices past the quad
      .pad()
      .add<float>({0, 1})               // 68: key times
      .add<float>({0, 0, 0, 0, 1, 0});  // 76: translations
  Fixture f;
  f.bin = bin.bytes();
  for (const auto& image : images) {
    // The offset is taken before the image is appended, so it is the image's first byte. The
    // length is the image's own size, so the zeros that pad to a multiple of four stay outside the
    // view.
    f.views += R"(,{"buffer":0,"byteOffset":)" + std::to_string(f.bin.size()) +
               R"(,"byteLength":)" + std::to_string(image.size()) + "}";
    f.bin.insert(f.bin.end(), image.begin(), image.end());
    while (f.bin.size() % 4) f.bin.push_back(0);
  }
  return f;
}

// `rest` supplies the remaining top-level members with no comma at either end: the accessors
// before it end with one and the closing brace follows. Accessors 0 to 4 read the views of the
// same number.
std::string fixtureJson(const Fixture& f, const std::string& rest) {
  return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(f.bin.size()) +
         R"(}],"bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12},)"
         R"({"buffer":0,"byteOffset":60,"byteLength":6},{"buffer":0,"byteOffset":68,"byteLength":8},)"
         R"({"buffer":0,"byteOffset":76,"byteLength":24})" +
         f.views +
         R"(],"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"},)"
         R"({"bufferView":2,"componentType":5123,"count":3,"type":"SCALAR"},)"
         R"({"bufferView":3,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},)"
         R"({"bufferView":4,"componentType":5126,"count":2,"type":"VEC3"}],)" +
         rest + "}";
}

// A body of two primitives with an arm below it; the arm is skinned to itself and animated. The
// body's first primitive shows a PNG texture (image 0); image 1 is not an image.
const char* const kModel =
    R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0},)"
    R"({"attributes":{"POSITION":0},"indices":1,"mode":4}]},)"
    R"({"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
    R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
    R"("textures":[{"source":0}],"images":[{"bufferView":5},{"bufferView":6}],)"
    R"("skins":[{"joints":[1]}],)"
    R"("animations":[{"samplers":[{"input":3,"output":4}],)"
    R"("channels":[{"sampler":0,"target":{"node":1,"path":"translation"}}]}],)"
    R"("nodes":[{"name":"body","mesh":0,"children":[1]},)"
    R"({"name":"arm","mesh":1,"skin":0,"translation":[2,0,0]}],)"
    R"("scenes":[{"nodes":[0]}])";

// Changes the first occurrence and throws when there is none. Otherwise, after an edit to kModel,
// a fault whose text no longer matched would leave the model sound without saying why.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture has no " + from);
  return text.replace(at, from.size(), to);
}

// model.meshes holds indices into model.nodes, so a mesh is counted by the name of its node. The
// body has two primitives and its nodes carry a suffix, as in body_primitive0; the arm has one and
// keeps its plain name.
int countMeshesNamed(const Model& model, const std::string& name) {
  return static_cast<int>(std::count_if(model.meshes.begin(), model.meshes.end(), [&](int i) {
    return model.nodes[static_cast<std::size_t>(i)].name == name;
  }));
}

// One way to break kModel: `from` is swapped for `to` in its JSON, and the other fields say what
// the import must then report and still hold.
struct OneFault {
  // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
  // digits and underscores.
  const char* name;
  const char* from;
  const char* to;
  const char* group;
  const char* part;
  const char* warning;
  // The sound model draws the quad three times, for the body's two primitives and the arm: 3
  // meshes, 3 * 4 = 12 vertices, 3 * 2 = 6 triangles. Losing one primitive gives 2, 8 and 4.
  std::uint64_t meshes, vertices, triangles;
  // Looks into the model for what the counts cannot show. A failing ASSERT in it leaves the lambda
  // only; the test then goes on to the warnings.
  std::function<void(const Model&)> partIsAbsent;
};

// The first match of `from` has to be the intended place. "indices":1 stands three times in
// kModel, so the first row adds "mode":4, which singles out the body's second primitive.
const OneFault kFaults[] = {
    {"IndexPastTheVertices", R"("indices":1,"mode":4)", R"("indices":2,"mode":4)",
     "broken primitive", "Mesh 0 primitive 1",
     "Mesh 0 primitive 1 is left out: index 9 is out of range (4 vertices)", 2, 8, 4,
     [](const Model& m) {
       EXPECT_EQ(countMeshesNamed(m, "body_primitive0"), 1);
       EXPECT_EQ(countMeshesNamed(m, "body_primitive1"), 0);
       // The body's first primitive and the arm read the same accessors, yet each has a geometry
       // of its own.
       EXPECT_EQ(m.geometries.size(), 2u);
     }},
    {"SceneRootThatIsAChild", R"("scenes":[{"nodes":[0]}])", R"("scenes":[{"nodes":[1,0]}])",
     "scene root is a child", "Scene 0 node 1",
     "Scene 0 lists node 1, which is a child of node 0; it is drawn once, under its parent", 3, 12,
     6,
     [](const Model& m) {
       // The scene lists the child before its parent, so the importer cannot rely on having met
       // the body first; the arm must still appear once.
       ASSERT_EQ(countMeshesNamed(m, "arm"), 1);
       ASSERT_EQ(m.root().children.size(), 1u);  // the body only
       const SceneNode& body = m.nodes[static_cast<std::size_t>(m.root().children[0])];
       EXPECT_EQ(body.name, "body");
       // The one arm hangs under the body: its listing as a root was dropped, not its place in the
       // tree.
       for (int i : m.meshes) {
         if (m.nodes[static_cast<std::size_t>(i)].name == "arm") {
           EXPECT_EQ(m.nodes[static_cast<std::size_t>(i)].parent, m.root().children[0]);
         }
       }
     }},
    // A game's example assets list a child whose parent no scene shows.
    {"SceneRootUnderAParentTheSceneLeavesOut", R"("scenes":[{"nodes":[0]}])",
     R"("scenes":[{"nodes":[1]}])", "scene root under a parent not shown", "Scene 0 node 1",
     "Scene 0 lists node 1, which is a child of node 0, which the scene does not show; it is "
     "drawn as a root",
     1, 4, 2,
     [](const Model& m) {
       EXPECT_EQ(countMeshesNamed(m, "body_primitive0"), 0);
       ASSERT_EQ(m.root().children.size(), 1u);
       const SceneNode& arm = m.nodes[static_cast<std::size_t>(m.root().children[0])];
       EXPECT_EQ(arm.name, "arm");
       EXPECT_EQ(arm.kind, NodeKind::Mesh);
       EXPECT_EQ(arm.transform.translation, glm::vec3(2, 0, 0));  // its own transform only
       // The channel targets node 1, the arm, which is still shown, so the animation stays.
       EXPECT_EQ(m.animationGroups[0].animations.size(), 1u);
     }},
    {"UndecodableImage", R"("images":[{"bufferView":5})", R"("images":[{"bufferView":6})",
     "image not decoded", "Image 0",
     "Image 0 cannot be decoded (not a PNG, JPEG or WebP image); its textures stay empty", 3, 12, 6,
     [](const Model& m) {
       // Image 0 now reads view 6, the same bytes as image 1, so this import warns about both. The
       // entry stays in the list undecoded, which keeps the image numbers used by textures valid.
       EXPECT_FALSE(m.images[0].decoded());
       ASSERT_EQ(m.materials.size(), 1u);  // the material keeps its factors
     }},
    {"ChannelWithoutTarget", R"("path":"translation"}}]}])",
     R"("path":"translation"}},{"sampler":0,"target":{"node":9,"path":"scale"}}]}])",
     "animation channel without target", "Animation 0 channel 1",
     "Animation 0 channel 1 is left out: target node 9 does not exist (nodes: 2)", 3, 12, 6,
     [](const Model& m) {
       // The added channel for node 9 goes alone; the group and its translation channel remain.
       ASSERT_EQ(m.animationGroups.size(), 1u);
       ASSERT_EQ(m.animationGroups[0].animations.size(), 1u);
       EXPECT_EQ(m.animationGroups[0].animations[0].path, AnimationPath::Translation);
     }},
    {"SkinJointOutOfRange", R"("joints":[1])", R"("joints":[1,7])", "broken skin", "Skin 0",
     "Skin 0 is left out: joints 7 does not exist (nodes: 2)", 3, 12, 6,
     [](const Model& m) {
       // Joint 1 exists and joint 7 does not: one bad joint drops the whole skin. The arm's node
       // must then fall back to -1, or it would index an empty list.
       EXPECT_TRUE(m.skins.empty());
       for (const SceneNode& n : m.nodes) EXPECT_EQ(n.skin, -1) << n.name;
       EXPECT_EQ(summarizeModel(m, "f.glb", 0).boneCount, 0u);
     }},
};

// The parameterised runs are registered under "Faults/PartlyBroken", so they form a suite apart
// from the plain TESTs below that use the same name.
class PartlyBroken : public testing::TestWithParam<OneFault> {};

TEST_P(PartlyBroken, LoadsWithoutTheBrokenPartAndSaysSo) {
  const OneFault& f = GetParam();
  // View 5 is a sound PNG and view 6 is sixteen bytes of value 7, which no image decoder here
  // accepts. The binary part is the same for each fault; the JSON alone changes.
  const Fixture bin =
      fixtureBin({encodeTestPng(twoRows(), 2, 2), std::vector<std::uint8_t>(16, 7)});
  LogCapture log;
  auto model = importGlb(test::makeGlb(fixtureJson(bin, replaced(kModel, f.from, f.to)), bin.bin));
  ASSERT_TRUE(model.ok()) << model.error();
  const ModelSummary s = summarizeModel(*model, "f.glb", 0);
  EXPECT_EQ(s.meshCount, f.meshes);
  EXPECT_EQ(s.totalVertices, f.vertices);
  EXPECT_EQ(s.totalTriangles, f.triangles);
  f.partIsAbsent(*model);
  // Image 1 is never a texture's, but it is still reported.
  auto ours = std::find_if(model->warnings.begin(), model->warnings.end(),
                           [&](const ImportWarning& w) { return w.part == f.part; });
  // The warning is searched for by part because the one for image 1 is in the list as well. The
  // ASSERT also keeps the lines below from reading through end().
  ASSERT_NE(ours, model->warnings.end()) << f.part;
  EXPECT_EQ(ours->group, f.group);
  EXPECT_EQ(ours->message, f.warning);
  EXPECT_TRUE(log.contains(LogLevel::Warning, f.warning));
}

INSTANTIATE_TEST_SUITE_P(Faults, PartlyBroken, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The baseline for the table above: with kModel unchanged, the skin, the animation and image 0 all
// survive, so what a fault case loses comes from its swap.
TEST(PartlyBroken, TheSoundModelHasOnlyTheWarningOfItsNonImage) {
  const Fixture bin =
      fixtureBin({encodeTestPng(twoRows(), 2, 2), std::vector<std::uint8_t>(16, 7)});
  auto model = importGlb(test::makeGlb(fixtureJson(bin, kModel), bin.bin));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->warnings.size(), 1u);
  EXPECT_EQ(model->warnings[0].part, "Image 1");
  EXPECT_TRUE(model->images[0].decoded());
  ASSERT_EQ(model->skins.size(), 1u);
  EXPECT_EQ(model->animationGroups[0].animations.size(), 1u);
}

TEST(PartlyBroken, AModelThatLosesEveryPrimitiveIsRefusedWithTheReasons) {
  const Fixture bin =
      fixtureBin({encodeTestPng(twoRows(), 2, 2), std::vector<std::uint8_t>(16, 7)});
  std::string json = kModel;
  // Points all three primitives at accessor 2, the indices {0, 1, 9}. The text replaced is 11
  // characters long, and its replacement no longer matches the search, so the loop ends after
  // three rounds.
  for (std::size_t at; (at = json.find(R"("indices":1)")) != std::string::npos;)
    json.replace(at, 11, R"("indices":2)");
  auto model = importGlb(test::makeGlb(fixtureJson(bin, json), bin.bin));
  ASSERT_FALSE(model.ok());
  // With several primitives lost, the error gathers their reasons in file order behind one opening
  // sentence.
  EXPECT_EQ(model.error(),
            "Nothing in the model can be drawn: Mesh 0 primitive 0: index 9 is out of range (4 "
            "vertices); Mesh 0 primitive 1: index 9 is out of range (4 vertices); Mesh 1 primitive "
            "0: index 9 is out of range (4 vertices)");
}

// A scene root that is merely another root's child loads with a warning. Here nodes 0 and 1 are
// each other's child, so the scene has no true root to draw from and the import fails.
TEST(PartlyBroken, ANodeInACycleIsStillRefused) {
  const Fixture bin =
      fixtureBin({encodeTestPng(twoRows(), 2, 2), std::vector<std::uint8_t>(16, 7)});
  struct Case {
    const char* from;
    const char* to;
    const char* error;
  };
  const Case cases[] = {
      // A cycle: the arm is the body's parent as well as its child.
      {R"("translation":[2,0,0]})", R"("translation":[2,0,0],"children":[0]})",
       "Scene 0 lists node 0, which is a child of node 1"},
  };
  for (const Case& c : cases) {
    auto model =
        importGlb(test::makeGlb(fixtureJson(bin, replaced(kModel, c.from, c.to)), bin.bin));
    ASSERT_FALSE(model.ok()) << c.error;
    EXPECT_EQ(model.error(), c.error);
  }
}

// A cube of 8 corners and 12 triangles whose index list, as in a public file, has `bad` of its
// triangles reaching past the corners (one each, at different places in the triangle).
std::vector<std::uint8_t> cubeGlb(int bad, PrimitiveMode mode = PrimitiveMode::Triangles) {
  test::Bin bin;
  bin.add<float>({-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,  //
                  -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1});
  std::vector<std::uint16_t> indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                        3, 6, 2, 3, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
  // Triangle t gets the bad value 8 + t at its corner t % 3. For bad = 3, positions 0, 4 and 8
  // change: (0,2,1) becomes (8,2,1), (0,3,2) becomes (0,9,2) and (4,5,6) becomes (4,5,10). `bad`
  // may be at most 12, the number of triangles.
  for (int t = 0; t < bad; ++t) indices[static_cast<std::size_t>(t * 3 + t % 3)] = 8 + t;
  for (std::uint16_t i : indices) bin.add<std::uint16_t>({i});
  // The sizes are fixed for this cube: 8 * 12 = 96 bytes of positions and 36 * 2 = 72 of indices,
  // 168 together. The mode is written as the enumerator's number, so PrimitiveMode has to use
  // glTF's values.
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":168}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":72}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3",)"
      R"("min":[-1,-1,-1],"max":[1,1,1]},{"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}],)"
      R"("meshes":[{"name":"Cube","primitives":[{"attributes":{"POSITION":0},"indices":1,"mode":)" +
      std::to_string(static_cast<int>(mode)) +
      R"(}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
  return test::makeGlb(json, bin.bytes());
}

TEST(PartlyBroken, OnlyTheTrianglesWithAnIndexPastTheVerticesAreLeftOut) {
  LogCapture log;
  auto model = importGlb(cubeGlb(3));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->geometries.size(), 1u);
  const Geometry& g = model->geometries[0];
  // Nine of the twelve triangles are left, each with three indices.
  ASSERT_EQ(g.indices.size(), 27u);
  for (std::uint32_t i : g.indices) EXPECT_LT(i, 8u);
  // The sound triangles keep their order: the fourth triangle of the file is the first kept.
  EXPECT_EQ(std::vector<std::uint32_t>(g.indices.begin(), g.indices.begin() + 3),
            (std::vector<std::uint32_t>{4, 6, 7}));
  EXPECT_EQ(summarizeModel(*model, "cube.glb", 0).totalTriangles, 9u);
  ASSERT_EQ(model->warnings.size(), 1u);
  EXPECT_EQ(model->warnings[0].group, "triangles past the vertices");
  EXPECT_EQ(model->warnings[0].message,
            "Mesh 0 primitive 0: 3 of 12 triangles use an index past the 8 vertices and are left "
            "out; the rest is drawn");
  EXPECT_TRUE(log.contains(LogLevel::Warning, model->warnings[0].message));
}

TEST(PartlyBroken, IndicesPastTheVerticesThatLeaveNothingOrShareElementsRefuseThePrimitive) {
  // Every triangle broken: nothing of the primitive (here: of the model) can be drawn.
  auto all = importGlb(cubeGlb(12));
  // The first bad index, 8 in triangle 0, is the one reported. With a single primitive lost, its
  // reason stands alone, without the opening sentence used for several.
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error(), "Mesh 0 primitive 0: index 8 is out of range (8 vertices)");
  // A strip shares its indices between triangles: no triangle can be taken out alone.
  auto strip = importGlb(cubeGlb(1, PrimitiveMode::TriangleStrip));
  // Read as a strip, the 36 indices make 34 triangles, and the one bad index belongs to the first
  // of them alone; the primitive is refused all the same.
  ASSERT_FALSE(strip.ok());
  EXPECT_EQ(strip.error(), "Mesh 0 primitive 0: index 8 is out of range (8 vertices)");
}

// A quad with UVs whose one texture is a WebP image, as a file requires it or offers it beside
// a PNG fallback.
std::string webpQuad(const Fixture& f, bool required, bool withFallback) {
  // Image 0 is the WebP in view 5 and image 1 the PNG in view 6, so callers must pass fixtureBin
  // the two pictures in that order.
  std::string rest =
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
      R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
      R"("images":[{"bufferView":5,"mimeType":"image/webp"},{"bufferView":6,"mimeType":"image/png"}],)"
      R"("nodes":[{"mesh":0}],"extensionsUsed":["EXT_texture_webp"])";
  // With a fallback, the plain source names the PNG and the extension names the WebP. Without one,
  // the texture has no plain source, and an importer that ignored the extension would find no
  // image.
  rest += withFallback
              ? R"(,"textures":[{"source":1,"extensions":{"EXT_texture_webp":{"source":0}}}])"
              : R"(,"textures":[{"extensions":{"EXT_texture_webp":{"source":0}}}])";
  if (required) rest += R"(,"extensionsRequired":["EXT_texture_webp"])";
  return fixtureJson(f, rest);
}

TEST(WebpTextures, RequiredOrWithAFallbackTheWebpImageIsDecodedAndUsed) {
  // Lossy WebP stores colour at half resolution, which blends across an edge. At 16 x 16 the
  // corners checked below lie well away from the border between red and blue.
  for (bool lossless : {true, false}) {
    const Fixture bin = fixtureBin(
        {test::encodeTestWebp(twoRows(16), 16, 16, lossless), encodeTestPng(twoRows(), 2, 2)});
    for (auto [required, fallback] : {std::pair{true, false}, std::pair{false, true}}) {
      auto model = importGlb(test::makeGlb(webpQuad(bin, required, fallback), bin.bin));
      ASSERT_TRUE(model.ok()) << model.error();
      ASSERT_EQ(model->textures.size(), 1u);
      EXPECT_EQ(model->textures[0].image, 0);  // WebP wins over the fallback
      const Image& image = model->images[0];
      ASSERT_TRUE(image.decoded());
      EXPECT_EQ(image.mimeType, "image/webp");
      EXPECT_EQ(image.width, 16u);
      // A threshold instead of exactly 255, because the lossy round may shift the values a little.
      EXPECT_GT(image.rgba[0], 200);                // top left red
      // Row 15 of 16 pixels at 4 bytes each, plus 2 for the blue channel: byte 962.
      EXPECT_GT(image.rgba[15 * 16 * 4 + 2], 200);  // bottom left blue
      // The file holds two images, but the one that no texture shows is not counted.
      EXPECT_EQ(summarizeModel(*model, "q.glb", 0).textureCount, 1u);
      // The message is read only if the check fails, and then the list has a first entry.
      EXPECT_TRUE(model->warnings.empty()) << model->warnings[0].message;
    }
  }
}

TEST(WebpTextures, AHostileWebpImageIsLeftOutAndTheFallbackTakesItsPlace) {
  auto truncated = test::encodeTestWebp(twoRows(), 2, 2);
  // The view is made from the shortened data, so the GLB itself is consistent and the fault lies
  // within the WebP stream.
  truncated.resize(truncated.size() - 6);
  const Fixture bin = fixtureBin({truncated, encodeTestPng(twoRows(), 2, 2)});
  LogCapture log;
  auto required = importGlb(test::makeGlb(webpQuad(bin, true, false), bin.bin));
  // Requiring the extension does not make a damaged image fatal: the model loads with the image
  // undecoded and a warning.
  ASSERT_TRUE(required.ok()) << required.error();
  EXPECT_FALSE(required->images[0].decoded());
  ASSERT_EQ(required->warnings.size(), 1u);
  EXPECT_EQ(required->warnings[0].part, "Image 0");
  // rfind from position 0 tests for a prefix; what follows is the decoder's own wording, which the
  // test leaves open.
  EXPECT_EQ(required->warnings[0].message.rfind("Image 0 cannot be decoded (WebP: ", 0), 0u)
      << required->warnings[0].message;
  auto optional = importGlb(test::makeGlb(webpQuad(bin, false, true), bin.bin));
  ASSERT_TRUE(optional.ok()) << optional.error();
  // The sound file above gives image 0 here. The choice therefore depends on whether the WebP
  // decodes, not just on the extension being present.
  EXPECT_EQ(optional->textures[0].image, 1);
  EXPECT_TRUE(optional->images[1].decoded());
}

}  // namespace
}  // namespace ombrix::engine
