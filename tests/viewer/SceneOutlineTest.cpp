// The scene outline of a small file made for it and of a corpus model: ids, kinds, tree,
// transforms, bounds and material summaries.
#include "viewer/SceneOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  std::vector<std::string> ids, names;
  std::vector<std::string_view> kinds;
  std::vector<int> depths;
  for (const OutlineNode& n : outline.nodes()) {
    ids.push_back(n.id);
    names.push_back(n.name);
    kinds.push_back(outlineKindName(n.kind));
    depths.push_back(n.depth);
  }
  // One row per file node: the two primitives of "pair" are one row.
  EXPECT_EQ(ids, (std::vector<std::string>{"root", "node_0", "node_1", "node_2", "node_3", "node_4",
                                           "node_5"}));
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"root", "transformNode", "mesh", "light", "mesh",
                                                  "mesh", "camera"}));
  // Unnamed nodes take their mesh's name, else "Node N".
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
            (std::vector<std::string>{"group", "pair", "lamp", "tile", "tile", "eye"}));
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 2, 1, 1, 1}));
  EXPECT_EQ(outline.find("node_9"), -1);

  // The tree, by position, and each subtree's span.
  const OutlineNode& group = node(outline, "node_0");
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(outline.nodes()[static_cast<std::size_t>(group.children[0])].id, "node_1");
  EXPECT_EQ(outline.nodes()[static_cast<std::size_t>(group.children[1])].name, "lamp");
  EXPECT_EQ(group.subtreeEnd, outline.find("node_3"));
  EXPECT_EQ(outline.nodes()[0].subtreeEnd, 7);
  EXPECT_EQ(node(outline, "node_4").instanceOf, outline.find("node_3"));
  EXPECT_EQ(node(outline, "node_2").light, 0);
  EXPECT_EQ(node(outline, "node_5").camera, 0);

  // Every engine node finds its row; a primitive's part finds its file node's.
  const OutlineNode& pair = node(outline, "node_1");
  ASSERT_EQ(pair.drawn.size(), 2u);
  for (int part : pair.drawn) EXPECT_EQ(outline.rowOfEngineNode(part), outline.find("node_1"));
  EXPECT_EQ(outline.rowOfEngineNode(-1), -1);
  EXPECT_EQ(outline.rowOfEngineNode(1000), -1);
  // Hiding the group hides both primitives of its mesh and nothing else.
  EXPECT_EQ(outline.drawnBy({outline.find("node_0")}), pair.drawn);
  EXPECT_EQ(outline.drawnBy({0}).size(), 4u);

  // The matrix as translation, rotation and scale.
  EXPECT_EQ(group.local.translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(group.local.scale, glm::vec3(2, 2, 2));
  EXPECT_EQ(eulerXyzDegrees(group.local.rotation), glm::vec3(0));

  // Bounds: in the scene, through the group's matrix and the root's mirror of x; in the file's
  // own units, without the mirror. A parent encloses its children, the root everything.
  EXPECT_EQ(pair.worldBounds.min, glm::vec3(-3, 2, 3));
  EXPECT_EQ(pair.worldBounds.max, glm::vec3(-1, 4, 3));
  EXPECT_EQ(pair.modelBounds.min, glm::vec3(1, 2, 3));
  EXPECT_EQ(pair.modelBounds.max, glm::vec3(3, 4, 3));
  EXPECT_EQ(group.worldBounds.min, pair.worldBounds.min);
  EXPECT_TRUE(node(outline, "node_2").worldBounds.empty());  // a light has no extent
  const engine::Aabb& all = outline.nodes()[0].worldBounds;
  EXPECT_EQ(all.min, glm::vec3(-6, 0, 0));  // node_4's tile at x = 5..6, mirrored
  EXPECT_EQ(all.max, glm::vec3(0, 4, 3));

  // Geometry: the mesh's primitives together; the subtree's totals count an instance once.
  EXPECT_EQ(pair.vertexCount, 8u);
  EXPECT_EQ(pair.triangleCount, 3u);  // an indexed quad and a plain four-vertex list (1 triangle)
  EXPECT_EQ(group.subtreeVertices, 8u);
  EXPECT_EQ(node(outline, "node_4").vertexCount, 4u);
  EXPECT_EQ(outline.nodes()[0].subtreeVertices, 12u);

  // Material: the first primitive's; the second uses the default, which is no other material.
  ASSERT_TRUE(pair.material);
  EXPECT_EQ(pair.otherMaterials, 1);
  EXPECT_EQ(outline.rowsUsingMaterial(0), std::vector<int>{outline.find("node_1")});
  ASSERT_EQ(outline.materials().size(), 1u);
  const OutlineMaterial& glass = outline.materials()[static_cast<std::size_t>(*pair.material)];
  EXPECT_EQ(glass.name, "glass");
  EXPECT_EQ(alphaModeText(glass), "Blend");
  EXPECT_EQ(materialTypeText(glass), "PBR Metallic-Roughness");
  EXPECT_TRUE(glass.doubleSided);
  EXPECT_EQ(glass.baseColorFactor, glm::vec4(1, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(glass.metallicFactor, 0.25f);
  EXPECT_FLOAT_EQ(glass.roughnessFactor, 0.75f);
  EXPECT_EQ(glass.emissiveFactor, glm::vec3(0, 1, 0));
  ASSERT_TRUE(glass.baseColorTexture);
  EXPECT_EQ(glass.baseColorTexture->name, "tex");
  EXPECT_EQ(glass.baseColorTexture->texCoord, 1u);
  EXPECT_EQ(glass.baseColorTexture->width, 4u);
  EXPECT_EQ(textureSlots(glass), std::vector<std::string_view>{"Base Color"});
  ASSERT_TRUE(glass.thumbnail);
  EXPECT_EQ(glass.thumbnail->width, 4u);
  EXPECT_EQ(glass.thumbnail->rgba[0], 128);

  // The same file gives the same ids.
  const SceneOutline again = SceneOutline::build(smallModel());
  for (std::size_t i = 0; i < again.nodes().size(); ++i)
    EXPECT_EQ(again.nodes()[i].id, outline.nodes()[i].id);
}

TEST(SceneOutlineTest, SpecularGlossinessMaterialsSayTheirModelAndSlots) {
  engine::Model model = smallModel();
  engine::Material& m = model.materials[0];
  m.specularGlossiness = engine::Material::SpecularGlossiness{};
  m.specularGlossiness->specularGlossinessTexture.texture = 0;
  m.diffuseTransmission = engine::Material::DiffuseTransmission{.factor = 0.5f};
  const SceneOutline outline = SceneOutline::build(model);
  const OutlineMaterial& out = outline.materials()[0];
  EXPECT_TRUE(out.specularGlossiness);
  EXPECT_EQ(materialTypeText(out), "Specular-glossiness, KHR_materials_diffuse_transmission");
  EXPECT_EQ(textureSlots(out), (std::vector<std::string_view>{"Diffuse", "Specular-Glossiness"}));
}

TEST(SceneOutlineTest, MaterialTextsAndEulerAngles) {
  OutlineMaterial m;
  m.alphaMode = OutlineAlphaMode::Mask;
  m.alphaCutoff = 0.25f;
  EXPECT_EQ(alphaModeText(m), "Mask (cutoff 0.25)");
  m.unlit = true;
  m.extensions = {"KHR_materials_emissive_strength"};
  EXPECT_EQ(materialTypeText(m), "Unlit, KHR_materials_emissive_strength");
  // X, then Y, then Z: each angle comes back alone and together.
  const glm::vec3 angles(30, -45, 60);
  const glm::quat q = glm::angleAxis(glm::radians(angles.z), glm::vec3(0, 0, 1)) *
                      glm::angleAxis(glm::radians(angles.y), glm::vec3(0, 1, 0)) *
                      glm::angleAxis(glm::radians(angles.x), glm::vec3(1, 0, 0));
  const glm::vec3 back = eulerXyzDegrees(q);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], angles[i], 1e-3f) << i;
  EXPECT_NEAR(eulerXyzDegrees(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))).y, 90, 1e-3);
}

engine::Model corpusModel(const std::string& name) {
  std::ifstream in(std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto model = engine::importGlb(bytes);
  if (!model) throw std::runtime_error(name + ": " + model.error());
  return std::move(*model);
}

// Known hierarchies of corpus models (the manifest's node, mesh and joint counts).
TEST(SceneOutlineTest, CorpusModelsGiveTheirHierarchies) {
  struct Case {
    const char* file;
    int rows;  // the root, one per file node, one per skin without a common root
    int meshes, bones, skeletons, cameras, lights;
    int maxDepth;
    std::uint64_t vertices;  // the root's subtree, as the model summary counts
  };
  const Case cases[] = {
      {"CornellBox.glb", 5, 4, 0, 0, 0, 0, 1, 0},
      {"LightsAndCamera.glb", 12, 1, 0, 0, 1, 4, 2, 0},
      {"Fox.glb", 27, 1, 23, 1, 0, 0, 9, 1728},
      {"Mannequiny.glb", 49, 1, 44, 1, 0, 0, 12, 0},
      {"GeodesicSphere93.glb", 94, 93, 0, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    engine::Model model = corpusModel(c.file);
    const engine::ModelSummary summary = engine::summarizeModel(model, c.file, 0);
    const SceneOutline outline = SceneOutline::build(model);
    int counts[7] = {};
    int maxDepth = 0;
    for (const OutlineNode& n : outline.nodes()) {
      ++counts[static_cast<int>(n.kind)];
      maxDepth = std::max(maxDepth, n.depth);
      EXPECT_FALSE(n.name.empty()) << n.id;
      if (n.parent >= 0) {
        EXPECT_EQ(n.depth, outline.nodes()[static_cast<std::size_t>(n.parent)].depth + 1);
      }
    }
    EXPECT_EQ(static_cast<int>(outline.nodes().size()), c.rows);
    EXPECT_EQ(counts[static_cast<int>(OutlineKind::Mesh)], c.meshes);
    EXPECT_EQ(counts[static_cast<int>(OutlineKind::Bone)], c.bones);
    EXPECT_EQ(counts[static_cast<int>(OutlineKind::Skeleton)], c.skeletons);
    EXPECT_EQ(counts[static_cast<int>(OutlineKind::Camera)], c.cameras);
    EXPECT_EQ(counts[static_cast<int>(OutlineKind::Light)], c.lights);
    EXPECT_EQ(maxDepth, c.maxDepth);
    // The root's totals are the model summary's; every mesh row is drawn by the root's eye.
    EXPECT_EQ(outline.nodes()[0].subtreeVertices, summary.totalVertices);
    EXPECT_EQ(outline.nodes()[0].subtreeTriangles, summary.totalTriangles);
    EXPECT_EQ(outline.drawnBy({0}).size(), summary.meshCount);
    if (c.vertices) {
      EXPECT_EQ(outline.nodes()[0].subtreeVertices, c.vertices);
    }
  }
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
    joints += n.kind == OutlineKind::Bone || n.kind == OutlineKind::Skeleton;
  }
  EXPECT_EQ(meshes, 1);
  EXPECT_EQ(joints, static_cast<int>(model->skins[0].joints.size()));
  const glm::vec3 size = outline.nodes()[0].worldBounds.size();
  EXPECT_NEAR(std::max({size.x, size.y, size.z}), engine::kFitSize, 1e-3);
}

// A skin whose joints are a long chain, listed from the leaf up, finds its root joint; a skin
// whose joints share no root gets a row of its own; every id finds its row.
TEST(SceneOutlineTest, LongJointChainsAndSkinsWithoutACommonRoot) {
  constexpr int kChain = 3000;
  std::string nodes, joints;
  for (int n = 0; n < kChain; ++n) {
    nodes += R"({"name":"j)" + std::to_string(n) + "\"" +
             (n + 1 < kChain ? R"(,"children":[)" + std::to_string(n + 1) + "]" : "") + "},";
    joints += (n ? "," : "") + std::to_string(kChain - 1 - n);
  }
  nodes += R"({"name":"left"},{"name":"right"})";
  const std::string json = R"({"asset":{"version":"2.0"},"nodes":[)" + nodes +
                           R"(],"skins":[{"joints":[)" + joints + R"(]},{"joints":[)" +
                           std::to_string(kChain) + "," + std::to_string(kChain + 1) +
                           R"(]}],"scenes":[{"nodes":[0,)" + std::to_string(kChain) + "," +
                           std::to_string(kChain + 1) + "]}]}";
  auto model = engine::importGlb(test::makeGlb(json, {}));
  ASSERT_TRUE(model) << model.error();
  const SceneOutline outline = SceneOutline::build(*model);

  ASSERT_EQ(outline.nodes().size(), std::size_t{kChain + 4});  // root, nodes, one skin row
  EXPECT_EQ(node(outline, "node_0").kind, OutlineKind::Skeleton);
  for (int n = 1; n < kChain; ++n)
    ASSERT_EQ(node(outline, "node_" + std::to_string(n)).kind, OutlineKind::Bone) << n;
  EXPECT_EQ(node(outline, "node_" + std::to_string(kChain - 1)).depth, kChain);
  EXPECT_EQ(node(outline, "node_" + std::to_string(kChain)).kind, OutlineKind::Bone);
  const OutlineNode& skin = node(outline, "skin_1");
  EXPECT_EQ(skin.kind, OutlineKind::Skeleton);
  EXPECT_EQ(skin.parent, 0);
  for (std::size_t r = 0; r < outline.nodes().size(); ++r)
    ASSERT_EQ(outline.find(outline.nodes()[r].id), static_cast<int>(r));
  EXPECT_EQ(outline.find("node_99999"), -1);
}

}  // namespace
}  // namespace ombrix
