// Positions that are not finite numbers (infinities, NaN): such a primitive has no place in space,
// so it is left out with the reason, and a file left with nothing to draw is refused with it.
// Declared bounds that do not fit a float give way to the vertices' own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

using Vertices = std::array<float, 9>;

// Accessor 0: a sound triangle; accessor 1: three vertices of the case; accessor 2: indices.
std::vector<std::uint8_t> bin(const Vertices& second) {
  test::Bin b;
  b.add<float>({0, 0, 0, 2, 0, 0, 0, 1, 0});
  for (float v : second) b.add<float>({v});
  b.add<std::uint16_t>({0, 1, 2}).pad();
  return b.bytes();
}

std::string json(const std::string& primitives, const std::string& secondBounds = "") {
  return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":80}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},)"
         R"({"buffer":0,"byteOffset":72,"byteLength":6}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[2,1,0]},)"
         R"({"bufferView":1,"componentType":5126,"count":3,"type":"VEC3")" +
         secondBounds +
         R"(},{"bufferView":2,"componentType":5123,"count":3,"type":"SCALAR"}],)"
         R"("meshes":[{"primitives":[)" +
         primitives +
         R"(]}],"nodes":[{"matrix":[1,0,0,0,0,0,-1,0,0,1,0,0,0,0,0,1],"children":[1]},{"mesh":0}],)"
         R"("scenes":[{"nodes":[0]}]})";
}

const char* const kSound = R"({"attributes":{"POSITION":0},"indices":2})";

struct LeftOut {
  const char* name;
  const char* primitive;  // the second primitive
  Vertices values;
  const char* warning;
};

const LeftOut kLeftOut[] = {
    {"EveryVertexInfinite",
     R"({"attributes":{"POSITION":1},"indices":2})",
     {-kInf, -0.5f, 0.5f, kInf, -0.5f, 0.5f, -kInf, 0.5f, 0.5f},
     "Mesh 0 primitive 1 is left out: POSITION (accessor 1) holds 3 of 3 vertices that are not "
     "finite (vertex 0: -inf, -0.5, 0.5); the primitive cannot be drawn or framed"},
    {"OneVertexNaN",
     R"({"attributes":{"POSITION":1},"indices":2})",
     {0, 0, 0, kNan, 0, 0, 0, 1, 0},
     "Mesh 0 primitive 1 is left out: POSITION (accessor 1) holds 1 of 3 vertices that are not "
     "finite (vertex 1: nan, 0, 0); the primitive cannot be drawn or framed"},
    {"MorphDeltaInfinite",
     R"({"attributes":{"POSITION":0},"indices":2,"targets":[{"POSITION":1}]})",
     {0, 0, 0, 0, 0, 0, 0, kInf, 0},
     "Mesh 0 primitive 1 is left out: target 0 POSITION (accessor 1) holds 1 of 3 vertices that "
     "are not finite (vertex 2: 0, inf, 0); the primitive cannot be drawn or framed"},
};

class NonFinite : public testing::TestWithParam<LeftOut> {};

TEST_P(NonFinite, ThePrimitiveIsLeftOutAndTheRestIsFramed) {
  const LeftOut& c = GetParam();
  LogCapture log;
  auto model =
      importGlb(test::makeGlb(json(std::string(kSound) + "," + c.primitive), bin(c.values)));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->geometries.size(), 1u);
  ASSERT_EQ(model->warnings.size(), 1u);
  EXPECT_EQ(model->warnings[0].part, "Mesh 0 primitive 1");
  EXPECT_EQ(model->warnings[0].group, "broken primitive");
  EXPECT_EQ(model->warnings[0].message, c.warning);
  EXPECT_TRUE(log.contains(LogLevel::Warning, c.warning));

  // What is left has a finite box, so the model is scaled and framed.
  const auto fit = fitModel(*model);
  ASSERT_TRUE(fit.has_value());
  EXPECT_FLOAT_EQ(fit->originalSize, 2.0f);
  EXPECT_TRUE(std::isfinite(fit->center.x) && std::isfinite(fit->center.y) &&
              std::isfinite(fit->center.z));
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFinite, testing::ValuesIn(kLeftOut),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NonFinite, AFileWithOnlyInfinitePositionsIsRefusedWithTheReason) {
  // The shape of a box whose every vertex has an infinite coordinate and no declared bounds.
  auto model = importGlb(test::makeGlb(json(R"({"attributes":{"POSITION":1},"indices":2})"),
                                       bin(Vertices{-kInf, 0, 0, kInf, 0, 0, 0, kInf, 0})));
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error(),
            "Mesh 0 primitive 0: POSITION (accessor 1) holds 3 of 3 vertices that are not finite "
            "(vertex 0: -inf, 0, 0); the primitive cannot be drawn or framed");
}

TEST(NonFinite, DeclaredBoundsBeyondAFloatGiveWayToTheVertices) {
  // 1e39 is a finite number in the JSON but infinite as a float.
  auto model = importGlb(test::makeGlb(json(R"({"attributes":{"POSITION":1},"indices":2})",
                                            R"(,"min":[-1e39,0,0],"max":[1e39,1,0])"),
                                       bin(Vertices{0, 0, 0, 4, 0, 0, 0, 1, 0})));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->geometries.size(), 1u);
  const Aabb& box = model->geometries[0].localBounds;
  EXPECT_EQ(box.min, glm::vec3(0, 0, 0));
  EXPECT_EQ(box.max, glm::vec3(4, 1, 0));
  const auto fit = fitModel(*model);
  ASSERT_TRUE(fit.has_value());
  EXPECT_FLOAT_EQ(fit->originalSize, 4.0f);
}

}  // namespace
}  // namespace ombrix::engine
