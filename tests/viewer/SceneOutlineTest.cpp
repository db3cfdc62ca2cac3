// The scene outline of a small file made for it and of a corpus model: ids, kinds, tree,
// transforms, bounds and material summaries.
#include "viewer/SceneOutline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "engine/gl/PngEncoder.h"

namespace ombrix {
namespace {

// A group (given as a matrix) holding a mesh of two primitives and a light; a mesh used by two
// nodes; a camera. The first primitive's material is textured.
engine::Model smallModel() {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  auto png = engine::gl::encodePng(std::vector<std::uint8_t>(4 * 4 * 4, 128), 4, 4);
  EXPECT_TRUE(png);
  std::vector<std::uint8_t> bytes = bin.bytes();
  bytes.insert(bytes.end(), png->begin(), png->end());
  const std::string json =
      R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_lights_punctual"],)"
      R"("extensions":{"KHR_lights_punctual":{"lights":[{"type":"point"}]}},)"
      R"("buffers":[{"byteLength":)" +
      std::to_string(bytes.size()) +
      R"(}],"bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12},)"
      R"({"buffer":0,"byteOffset":60,"byteLength":)" +
      std::to_string(png->size()) +
      R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("images":[{"bufferView":2,"mimeType":"image/png"}],"textures":[{"source":0,"name":"tex"}],)"
      R"("materials":[{"name":"glass","alphaMode":"BLEND","doubleSided":true,"emissiveFactor":[0,1,0],)"
      R"("pbrMetallicRoughness":{"baseColorFactor":[1,0,0,0.5],"metallicFactor":0.25,)"
      R"("roughnessFactor":0.75,"baseColorTexture":{"index":0,"texCoord":1}}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0},)"
      R"({"attributes":{"POSITION":0}}]},{"name":"tile","primitives":[{"attributes":{"POSITION":0}}]}],)"
      R"("cameras":[{"type":"perspective","perspective":{"yfov":0.7,"znear":0.1}}],)"
      R"("nodes":[{"name":"group","children":[1,2],"matrix":[2,0,0,0,0,2,0,0,0,0,2,0,1,2,3,1]},)"
      R"({"name":"pair","mesh":0},)"
      R"({"name":"lamp","extensions":{"KHR_lights_punctual":{"light":0}}},)"
      R"({"mesh":1},{"mesh":1,"translation":[5,0,0]},{"name":"eye","camera":0}],)"
      R"("scenes":[{"nodes":[0,3,4,5]}]})";
  auto model = engine::importGlb(test::makeGlb(json, bytes));
  if (!model) throw std::runtime_error(model.error());
  return std::move(*model);
}

const OutlineNode& node(const SceneOutline& outline, const std::string& id) {
  const int at = outline.find(id);
  if (at < 0) throw std::runtime_error("no node " + id);
  return outline.nodes()[static_cast<std::size_t>(at)];
}

TEST(SceneOutlineTest, SmallFileGivesIdsKindsTreeAndMaterials) {
  const engine::Model model = smallModel();
  const SceneOutline outline = SceneOutline::build(model);
  std::vector<std::string> ids;
  std::vector<std::string_view> kinds;
  for (const OutlineNode& n : outline.nodes()) {
    ids.push_back(n.id);
    kinds.push_back(outlineKindName(n.kind));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"root", "node-0", "node-1", "node-1/primitive-0",
                                           "node-1/primitive-1", "node-2", "node-3", "node-4",
                                           "node-5"}));
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"root", "transformNode", "transformNode", "mesh",
                                                  "mesh", "light", "mesh", "mesh", "camera"}));
  EXPECT_EQ(outline.find("node-9"), -1);

  // The tree, by position.
  const OutlineNode& group = node(outline, "node-0");
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(outline.nodes()[static_cast<std::size_t>(group.children[0])].id, "node-1");
  EXPECT_EQ(outline.nodes()[static_cast<std::size_t>(group.children[1])].name, "lamp");
  EXPECT_EQ(node(outline, "node-1/primitive-1").parent, outline.find("node-1"));
  EXPECT_EQ(node(outline, "node-4").instanceOf, outline.find("node-3"));
  EXPECT_EQ(node(outline, "node-4").name, "tile");
  EXPECT_EQ(node(outline, "node-2").light, 0);
  EXPECT_EQ(node(outline, "node-5").camera, 0);

  // The matrix as translation, rotation and scale.
  EXPECT_EQ(group.local.translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(group.local.scale, glm::vec3(2, 2, 2));
  EXPECT_NEAR(std::abs(group.local.rotation.w), 1.0f, 1e-6f);

  // World bounds: through the group's matrix and the root's mirror of x; a parent encloses its
  // children, the root everything.
  const engine::Aabb& part = node(outline, "node-1/primitive-0").worldBounds;
  EXPECT_EQ(part.min, glm::vec3(-3, 2, 3));
  EXPECT_EQ(part.max, glm::vec3(-1, 4, 3));
  EXPECT_EQ(group.worldBounds.min, part.min);
  EXPECT_TRUE(node(outline, "node-2").worldBounds.empty());  // a light has no extent
  const engine::Aabb& all = outline.nodes()[0].worldBounds;
  EXPECT_EQ(all.min, glm::vec3(-6, 0, 0));  // node-4's tile at x = 5..6, mirrored
  EXPECT_EQ(all.max, glm::vec3(0, 4, 3));

  // Geometry and material references.
  const OutlineNode& textured = node(outline, "node-1/primitive-0");
  EXPECT_EQ(textured.vertexCount, 4u);
  EXPECT_EQ(textured.triangleCount, 2u);
  ASSERT_TRUE(textured.material);
  EXPECT_FALSE(node(outline, "node-1/primitive-1").material);
  ASSERT_EQ(outline.materials().size(), 1u);
  const OutlineMaterial& glass = outline.materials()[static_cast<std::size_t>(*textured.material)];
  EXPECT_EQ(glass.name, "glass");
  EXPECT_EQ(glass.alphaMode, OutlineAlphaMode::Blend);
  EXPECT_TRUE(glass.doubleSided);
  EXPECT_EQ(glass.baseColorFactor, glm::vec4(1, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(glass.metallicFactor, 0.25f);
  EXPECT_FLOAT_EQ(glass.roughnessFactor, 0.75f);
  EXPECT_EQ(glass.emissiveFactor, glm::vec3(0, 1, 0));
  ASSERT_TRUE(glass.baseColorTexture);
  EXPECT_EQ(glass.baseColorTexture->name, "tex");
  EXPECT_EQ(glass.baseColorTexture->texCoord, 1u);
  EXPECT_EQ(glass.baseColorTexture->width, 4u);
  EXPECT_FALSE(glass.normalTexture);
  EXPECT_FALSE(glass.emissiveTexture);

  // The same file gives the same ids.
  const SceneOutline again = SceneOutline::build(smallModel());
  for (std::size_t i = 0; i < again.nodes().size(); ++i)
    EXPECT_EQ(again.nodes()[i].id, outline.nodes()[i].id);
}

TEST(SceneOutlineTest, SkinnedCorpusModelHasItsJointsAndFittedBounds) {
  std::ifstream in(std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / "Fox.glb",
                   std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto model = engine::importGlb(bytes);
  ASSERT_TRUE(model) << model.error();
  ASSERT_TRUE(engine::fitModel(*model));
  const SceneOutline outline = SceneOutline::build(*model);

  int meshes = 0, joints = 0;
  for (const OutlineNode& n : outline.nodes()) {
    if (n.kind == OutlineKind::Mesh) {
      ++meshes;
      EXPECT_EQ(n.skin, 0);
      EXPECT_EQ(n.vertexCount, 1728u);
    }
    joints += n.kind == OutlineKind::Joint;
  }
  EXPECT_EQ(meshes, 1);
  EXPECT_EQ(joints, static_cast<int>(model->skins[0].joints.size()));
  const glm::vec3 size = outline.nodes()[0].worldBounds.size();
  EXPECT_NEAR(std::max({size.x, size.y, size.z}), engine::kFitSize, 1e-3);
}

}  // namespace
}  // namespace ombrix
