// Geometry that refers to the file's bytes instead of copying them: only where the bytes are
// exactly what the geometry holds, and never at the cost of the file's bytes being changed.
#include <gtest/gtest.h>

#include <memory>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"

namespace ombrix::engine {
namespace {

using test::Bin;

// One triangle: float positions (tightly packed or with a stride), 32- or 16-bit indices, and
// normals stored as normalized bytes (always converted).
std::vector<std::uint8_t> triangle(bool strided, bool shortIndices) {
  Bin bin;
  const std::vector<float> corners = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (int v = 0; v < 3; ++v) {
    for (int c = 0; c < 3; ++c) bin.add<float>({corners[static_cast<std::size_t>(v * 3 + c)]});
    if (strided) bin.add<float>({-1});
  }
  const std::size_t indicesAt = bin.size();
  if (shortIndices)
    bin.add<std::uint16_t>({0, 1, 2}).pad();
  else
    bin.add<std::uint32_t>({0, 1, 2});
  const std::size_t normalsAt = bin.size();
  bin.add<std::int8_t>({0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 127, 0});
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
      R"(}],"bufferViews":[{"buffer":0,"byteLength":)" + std::to_string(indicesAt) +
      (strided ? R"(,"byteStride":16)" : "") + R"(},{"buffer":0,"byteOffset":)" +
      std::to_string(indicesAt) + R"(,"byteLength":)" + std::to_string(normalsAt - indicesAt) +
      R"(},{"buffer":0,"byteOffset":)" + std::to_string(normalsAt) +
      R"(,"byteLength":12,"byteStride":4}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},{"bufferView":1,"componentType":)" +
      (shortIndices ? "5123" : "5125") +
      R"(,"count":3,"type":"SCALAR"},{"bufferView":2,"componentType":5120,"normalized":true,"count":3,"type":"VEC3"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":2},"indices":1}]}],)"
      R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
  return test::makeGlb(json, bin.bytes());
}

bool inside(const void* p, const std::vector<std::uint8_t>& bytes) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return b >= bytes.data() && b < bytes.data() + bytes.size();
}

TEST(ReferringGeometry, PackedArraysReferToTheFileAndKeepItAlive) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(triangle(false, false));
  const std::vector<std::uint8_t> original = *bytes;
  ImportOptions options;
  options.bytesOwner = bytes;
  auto model = importGlb(*bytes, options);
  ASSERT_TRUE(model) << model.error();
  options.bytesOwner.reset();
  Geometry& g = model->geometries.at(0);
  EXPECT_TRUE(g.positions.refers());
  EXPECT_TRUE(g.indices.refers());
  EXPECT_TRUE(inside(g.positions.data(), *bytes));
  EXPECT_FALSE(g.normals.refers());  // normalized bytes become floats
  EXPECT_EQ(g.normals[2], glm::vec3(0, 0, 1));

  // Changing a referring array copies it first: the file's bytes stay as they were.
  g.positions.edit()[1].x = 5;
  EXPECT_FALSE(g.positions.refers());
  EXPECT_EQ(g.positions[1], glm::vec3(5, 0, 0));
  EXPECT_EQ(*bytes, original);

  // The model alone keeps the bytes alive (the sanitizer would see a read of freed memory).
  const std::weak_ptr<std::vector<std::uint8_t>> watch = bytes;
  bytes.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(g.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  model = Result<Model>::failure("dropped");
  EXPECT_TRUE(watch.expired());
}

// Arrays whose bytes are not what the geometry holds are copied, with the same values; so is
// everything when the caller gives no owner.
TEST(ReferringGeometry, OtherLayoutsAreCopied) {
  struct Case {
    const char* what;
    bool strided, shortIndices, owner;
    bool positionsRefer, indicesRefer;
  };
  for (const Case c : {Case{"strided positions", true, false, true, false, true},
                       Case{"16-bit indices", false, true, true, true, false},
                       Case{"no owner", false, false, false, false, false}}) {
    SCOPED_TRACE(c.what);
    auto bytes =
        std::make_shared<const std::vector<std::uint8_t>>(triangle(c.strided, c.shortIndices));
    ImportOptions options;
    if (c.owner) options.bytesOwner = bytes;
    auto model = importGlb(*bytes, options);
    ASSERT_TRUE(model) << model.error();
    const Geometry& g = model->geometries.at(0);
    EXPECT_EQ(g.positions.refers(), c.positionsRefer);
    EXPECT_EQ(g.indices.refers(), c.indicesRefer);
    EXPECT_EQ(g.positions, (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(g.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  }
}

}  // namespace
}  // namespace ombrix::engine
