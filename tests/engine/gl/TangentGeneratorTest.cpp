#include "engine/gl/TangentGenerator.h"

#include <gtest/gtest.h>

namespace ombrix::engine::gl {
namespace {

// A square in the XY plane facing +Z, with u along +X.
Geometry square(bool flipV) {
  Geometry g;
  g.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  g.normals.assign(4, {0, 0, 1});
  g.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  if (flipV)
    for (auto& uv : g.uv0.edit()) uv.y = 1 - uv.y;
  g.indexed = true;
  g.indices = {0, 1, 2, 0, 2, 3};
  return g;
}

TEST(TangentGeneratorTest, TangentFollowsUAndTheBitangentPointsUpThePicture) {
  for (bool flipV : {false, true}) {
    const auto t = generateTangents(square(flipV));
    ASSERT_EQ(t.size(), 4u);
    for (const auto& v : t) {
      EXPECT_NEAR(v.x, 1, 1e-6);
      EXPECT_NEAR(v.y, 0, 1e-6);
      EXPECT_NEAR(v.z, 0, 1e-6);
      // cross(normal, tangent) is +Y. The picture's up (smaller v) is -Y here, +Y with the UVs
      // flipped (the usual layout of a glTF quad).
      EXPECT_EQ(v.w, flipV ? 1 : -1);
    }
  }
}

TEST(TangentGeneratorTest, NothingToDoOrNothingToLearnFrom) {
  Geometry withTangents = square(false);
  withTangents.tangents.assign(4, {0, 1, 0, 1});
  EXPECT_TRUE(generateTangents(withTangents).empty());
  Geometry lines = square(false);
  lines.mode = PrimitiveMode::Lines;
  EXPECT_TRUE(generateTangents(lines).empty());
  // UVs without area: still a unit tangent perpendicular to the normal.
  Geometry flat = square(false);
  flat.uv0.assign(4, {0.5f, 0.5f});
  const auto t = generateTangents(flat);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(glm::length(glm::vec3(t[0])), 1, 1e-6);
  EXPECT_NEAR(glm::dot(glm::vec3(t[0]), glm::vec3(0, 0, 1)), 0, 1e-6);
  // Indices past the vertices are skipped, not read.
  Geometry broken = square(false);
  broken.indices.push_back(99);
  broken.indices.push_back(98);
  broken.indices.push_back(97);
  EXPECT_EQ(generateTangents(broken).size(), 4u);
}

}  // namespace
}  // namespace ombrix::engine::gl
