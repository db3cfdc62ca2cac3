// The health checks at their thresholds, and the facts they read gathered from a model.
#include "viewer/HealthChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ombrix {
namespace {

// Reduces alerts to their ids in order, so comparing two lists also catches a missing, extra or
// misplaced alert.
std::vector<std::string> ids(const std::vector<PerformanceAlert>& alerts) {
  std::vector<std::string> out;
  for (const auto& a : alerts) out.push_back(a.id);
  return out;
}

// The locale overwrites one set outside, so the grouped figures do not depend on the machine's
// setting. It is not put back and stays in force for later tests in the same process.
class HealthChecksTest : public ::testing::Test {
 protected:
  // Digit grouping as an English reader expects it.
  void SetUp() override { setenv("LC_ALL", "C", 1); }
};

// Each limit is tried on both sides: 500,000 triangles, 20 textures and 1,000 draw calls raise
// nothing, and one more of any raises exactly its own alert.
TEST_F(HealthChecksTest, EachCheckFiresJustAboveItsThreshold) {
  struct Row {
    const char* what;
    std::int64_t triangles;
    // Empty means the count is not known, which must raise no alert.
    std::optional<std::int64_t> textures;
    ModelFacts facts;
    int drawCalls;
    std::vector<std::string> expected;
  };
  ModelFacts none;
  ModelFacts large;
  large.largeTextures = 2;
  large.largestSide = 8192;
  ModelFacts bare;
  bare.meshesWithoutNormals = 1;
  bare.normalMapsWithoutTangents = 3;
  const Row rows[] = {
      {"nothing", 500000, 20, none, 1000, {}},
      {"one triangle over", 500001, 20, none, 1000, {"high-poly"}},
      {"one texture over", 0, 21, none, 0, {"many-textures"}},
      {"texture count unknown", 0, std::nullopt, none, 0, {}},
      {"one draw call over", 0, 0, none, 1001, {"many-draw-calls"}},
      {"large textures", 0, 0, large, 0, {"large-textures"}},
      {"missing data", 0, 0, bare, 0, {"missing-normals", "normal-map-tangents"}},
      {"all, in check order",
       900000,
       40,
       [&] {
         // Starts from the missing-data facts and adds one large texture, so that all six checks
         // fire in a single row.
         ModelFacts f = bare;
         f.largeTextures = 1;
         f.largestSide = 4097;
         return f;
       }(),
       5000,
       {"high-poly", "many-textures", "large-textures", "many-draw-calls", "missing-normals",
        "normal-map-tangents"}},
  };
  for (const Row& row : rows) {
    ModelInfo info;
    info.totalTriangles = row.triangles;
    info.textureCount = row.textures;
    EXPECT_EQ(ids(healthChecks(info, row.facts, row.drawCalls)), row.expected) << row.what;
  }
}

TEST_F(HealthChecksTest, AlertsCarryTheirSeverityTextsAndGroupedFigures) {
  ModelInfo info;
  info.totalTriangles = 500001;
  info.textureCount = 21;
  ModelFacts facts;
  facts.largeTextures = 1;
  facts.largestSide = 8192;
  // The four figures are each over a limit, so the alerts come in check order: triangles, texture
  // count, large textures, draw calls. Nothing is said of normals or tangents, whose counts stay
  // zero.
  const auto alerts = healthChecks(info, facts, 1234);
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_EQ(alerts[0], (PerformanceAlert{"high-poly", "warning", "geometry", "High polygon count",
                                         "500,001 triangles may impact performance",
                                         "Consider using LODs or decimation"}));
  // Unlike the polygon alert this one is only informative, and its last field is empty because it
  // carries no advice.
  EXPECT_EQ(alerts[1], (PerformanceAlert{"many-textures", "info", "texture", "Multiple textures",
                                         "21 textures loaded", std::nullopt}));
  EXPECT_EQ(alerts[2].type, "warning");
  EXPECT_EQ(alerts[2].category, "texture");
  // One texture takes the singular form; the 4096 is the limit and the 8192 comes from the facts.
  EXPECT_EQ(alerts[2].details, "1 texture over 4096 px (largest 8192 px)");
  EXPECT_EQ(alerts[3].category, "performance");
  EXPECT_EQ(alerts[3].details, "1,234 draw calls per frame");
}

TEST_F(HealthChecksTest, EveryImportWarningIsACardOfItsOwnAfterTheChecks) {
  ModelInfo info;
  info.totalTriangles = 600000;
  ModelFacts facts;
  facts.importWarnings = {{"Image 2", "image not decoded", "Image 2: not a PNG, JPEG or WebP"},
                          {"Mesh 0 primitive 1", "broken primitive", "Mesh 0 primitive 1: bad"}};
  const auto alerts = healthChecks(info, facts, 0);
  // Import alerts are numbered from 1 in the order of the warnings, whatever checks fired before
  // them. The 600,000 triangles are there to prove that order.
  ASSERT_EQ(ids(alerts), (std::vector<std::string>{"high-poly", "import-1", "import-2"}));
  // The warning's second text becomes the message with its first letter raised, and its third
  // becomes the details unchanged.
  EXPECT_EQ(alerts[1].message, "Image not decoded");
  EXPECT_EQ(alerts[1].details, "Image 2: not a PNG, JPEG or WebP");
  EXPECT_EQ(alerts[1].type, "warning");
  EXPECT_EQ(alerts[2].message, "Broken primitive");
}

TEST_F(HealthChecksTest, FactsCountMeshesOnceAndLookAtWhatTheyDraw) {
  engine::Model model;
  model.nodes.resize(5);
  // Makes a node draw the given geometry and material and lists it as a mesh; a material of -1
  // stands for none.
  auto mesh = [&](int node, int geometry, int material, engine::NodeKind kind) {
    model.nodes[static_cast<std::size_t>(node)].kind = kind;
    model.nodes[static_cast<std::size_t>(node)].geometry = geometry;
    model.nodes[static_cast<std::size_t>(node)].material = material;
    model.meshes.push_back(node);
  };
  // Node 0 is listed as a mesh but given no geometry or material here, and it must add nothing to
  // the counts.
  model.meshes.push_back(0);
  model.geometries.resize(3);
  model.geometries[0].positions.resize(3);  // no normals, no tangents, normal-mapped
  model.geometries[1].positions.resize(3);  // lines need no normals
  model.geometries[1].mode = engine::PrimitiveMode::Lines;
  model.geometries[2].positions.resize(3);
  model.geometries[2].normals.resize(3);
  model.geometries[2].tangents.resize(3);
  model.materials.resize(1);
  model.materials[0].normalTexture.texture = 0;
  mesh(1, 0, 0, engine::NodeKind::Mesh);
  mesh(2, 0, 0, engine::NodeKind::Instance);  // the same geometry again
  mesh(3, 1, -1, engine::NodeKind::Mesh);
  mesh(4, 2, 0, engine::NodeKind::Mesh);
  model.images = {
      {"small", "", 4096, 4096, {}}, {"wide", "", 8192, 16, {}}, {"tall", "", 1, 5000, {}}};
  // Texture d names image 7 while only three exist, so gathering has to pass over an index out of
  // range.
  model.textures = {{"a", 0, -1}, {"b", 1, -1}, {"c", 2, -1}, {"d", 7, -1}};
  model.warnings = {{"Image 1", "image not decoded", "Image 1 is broken"}};

  const ModelFacts facts = gatherModelFacts(model);
  // Nodes 1 and 2 share geometry 0, which lacks normals, and count once together. Node 3 draws
  // lines and node 4 has its normals, so the result is 1.
  EXPECT_EQ(facts.meshesWithoutNormals, 1);
  EXPECT_EQ(facts.normalMapsWithoutTangents, 1);
  // The longer side decides: 8192 x 16 and 1 x 5000 are large, while 4096 x 4096 sits exactly on
  // the limit and is not.
  EXPECT_EQ(facts.largeTextures, 2);
  EXPECT_EQ(facts.largestSide, 8192u);
  ASSERT_EQ(facts.importWarnings.size(), 1u);
}

}  // namespace
}  // namespace ombrix
