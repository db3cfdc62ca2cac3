// What a file says about its own scene besides geometry: material variants (alternative
// materials chosen by name), and the lights and cameras its nodes carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

using testing::ElementsAre;

// A quad's two buffer views and accessors (positions 0, indices 1), then `rest`.
std::string quadFile(const std::string& rest) {
  // The buffer's 60 bytes are four float VEC3 positions (4 * 12 = 48) followed by six 16-bit
  // indices (6 * 2 = 12), so the index view starts at byte 48. The accessor list ends in a comma
  // and the closing brace is added here, so `rest` must hold at least one member, without a comma
  // at either end.
  return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":60}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)" +
         rest + "}";
}

Result<Model> import(const std::string& json) {
  test::Bin bin;
  // The order matters: positions fill bytes 0 to 47 and the indices follow at 48, as the views in
  // quadFile say. The six indices form two triangles that share the corners 0 and 2.
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  return importGlb(test::makeGlb(json, bin.bytes()));
}

// Three materials; two primitives (nodes "a" and "b", the second used twice) with the mappings
// given.
std::string variantsFile(const std::string& variants, const std::string& mappingsA,
                         const std::string& mappingsB) {
  // Mappings refer to materials by position: 0 is "own", 1 "red", 2 "blue". All three arguments go
  // in as raw JSON, so a test can pass a malformed list as easily as a good one.
  return quadFile(
      R"("extensions":{"KHR_materials_variants":{"variants":)" + variants + "}}," +
      R"("materials":[{"name":"own"},{"name":"red"},{"name":"blue"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0,)"
      R"("extensions":{"KHR_materials_variants":{"mappings":)" +
      mappingsA +
      R"(}}}]},{"primitives":[{"attributes":{"POSITION":0},"indices":1,)"
      R"("extensions":{"KHR_materials_variants":{"mappings":)" +
      mappingsB +
      R"(}}}]}],"nodes":[{"name":"a","mesh":0},{"name":"b","mesh":1},{"name":"c","mesh":1}])");
}

// Material of each mesh node, in import order (a, b, c).
std::vector<int> materials(const Model& m) {
  std::vector<int> out;
  // The first entry of meshes is skipped; the three after it belong to a, b and c. Entries are
  // indices into nodes, not nodes themselves.
  for (std::size_t i = 1; i < m.meshes.size(); ++i)
    out.push_back(m.nodes[static_cast<std::size_t>(m.meshes[i])].material);
  return out;
}

// All choices are made on one model in turn, so each expectation also checks that nothing of the
// previous variant lingers.
TEST(MaterialVariants, ChoosingAVariantSwapsOnlyTheMappedMaterialsAndNoneRestoresThem) {
  auto model =
      import(variantsFile(R"([{"name":"Day"},{"name":"Night"},{"name":"Dusk"}])",
                          R"([{"material":1,"variants":[0]},{"material":2,"variants":[1,2]}])",
                          R"([{"material":1,"variants":[1]}])"));
  ASSERT_TRUE(model.ok()) << model.error();
  Model& m = *model;
  EXPECT_THAT(m.variants.names, ElementsAre("Day", "Night", "Dusk"));
  EXPECT_TRUE(m.warnings.empty());
  // b has no material of its own (-1, the default one); c shares its primitive.
  EXPECT_THAT(materials(m), ElementsAre(0, -1, -1));
  m.applyMaterialVariant(0);
  EXPECT_THAT(materials(m), ElementsAre(1, -1, -1));
  m.applyMaterialVariant(1);
  EXPECT_THAT(materials(m), ElementsAre(2, 1, 1));
  // The second mapping of a lists variants 1 and 2, so a keeps material 2. The only mapping of b
  // and c lists variant 1, so they fall back to -1 instead of keeping material 1.
  m.applyMaterialVariant(2);
  EXPECT_THAT(materials(m), ElementsAre(2, -1, -1));
  m.applyMaterialVariant(-1);
  EXPECT_THAT(materials(m), ElementsAre(0, -1, -1));
}

// Each case breaks one thing in the variant names or in the mappings of a, then chooses variant 0.
// Only the broken part is dropped: in [5,0] the 5 is ignored and the 0 still maps, and when two
// mappings claim variant 0 the first one wins.
TEST(MaterialVariants, BrokenEntriesAreLeftOutWithWarningsAndTheRestWorks) {
  struct Case {
    const char* what;
    std::string variants, mappingsA;
    std::vector<int> atVariant0;  // materials of a, b, c with variant 0 chosen
    // Part of the first warning's message, not the whole text.
    std::string warning;
  };
  const std::string two = R"([{"name":"One"},{"name":"Two"}])";
  const Case cases[] = {
      {"material out of range",
       two,
       R"([{"material":7,"variants":[0]},{"material":2,"variants":[1]}])",
       {0, -1, -1},
       "names no material of the file (materials: 3)"},
      {"negative material",
       two,
       R"([{"material":-1,"variants":[0]}])",
       {0, -1, -1},
       "names no material"},
      {"variant out of range",
       two,
       R"([{"material":1,"variants":[5,0]}])",
       {1, -1, -1},
       "names a variant that does not exist (variants: 2)"},
      {"variant twice",
       two,
       R"([{"material":1,"variants":[0]},{"material":2,"variants":[0]}])",
       {1, -1, -1},
       "maps variant 0 a second time"},
      {"mapping not an object",
       two,
       R"([3,{"material":2,"variants":[0]}])",
       {2, -1, -1},
       "is not an object"},
      {"no variants list", two, R"([{"material":2}])", {0, -1, -1}, "has no variants list"},
      {"mappings not a list",
       two,
       R"({"material":2})",
       {0, -1, -1},
       "the mappings list is missing"},
      {"unnamed variant",
       R"([{},{"name":"Two"}])",
       R"([{"material":1,"variants":[0]}])",
       {1, -1, -1},
       "has no name; it is shown as Variant 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // b and c get an empty mappings list, so they stay at -1 in each case and the first warning
    // can only come from what the case broke.
    auto model = import(variantsFile(c.variants, c.mappingsA, "[]"));
    ASSERT_TRUE(model.ok()) << model.error();
    model->applyMaterialVariant(0);
    EXPECT_EQ(materials(*model), c.atVariant0);
    ASSERT_FALSE(model->warnings.empty());
    EXPECT_EQ(model->warnings.front().group, "broken material variant");
    EXPECT_THAT(model->warnings.front().message, testing::HasSubstr(c.warning));
    // A variant without a name still counts, so the indices used by the mappings do not shift.
    EXPECT_EQ(model->variants.names.size(), 2u);
  }
}

// Only variant 0 exists, so each of the 5000 entries naming variant 9 is broken. Three get a
// warning of their own and the fourth warning sums up the other 5000 - 3 = 4997.
TEST(MaterialVariants, AHostileListIsToldInFewLines) {
  std::string many = "[";
  for (int i = 0; i < 5000; ++i) many += (i ? "," : "") + std::string("9");
  many += "]";
  auto model = import(
      variantsFile(R"([{"name":"One"}])", R"([{"material":1,"variants":)" + many + "}]", "[]"));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->warnings.size(), 4u);
  EXPECT_THAT(model->warnings.back().message, testing::HasSubstr("4997 more broken entries"));
}

}  // namespace
}  // namespace ombrix::engine
