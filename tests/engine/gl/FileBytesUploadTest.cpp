// A model read from disk goes up sharing the file's bytes with the driver where it can (a
// software rasteriser), else copied with the arrays only the upload reads given back afterwards.
// Either way the picture is the one of a model copied from memory, and what the viewer still
// reads on the CPU (positions, normals, indices) is intact.
#include <unistd.h>

#include <fstream>
#include <set>

#include "RenderFixture.h"
#include "engine/FileBytes.h"
#include "engine/GlbBuilder.h"
#include "engine/ModelLoader.h"
#include "engine/gl/SceneResources.h"
#include "support/TempDir.h"

namespace ombrix::engine::gl {
namespace {

using rendertest::SceneRendererTest;

constexpr int kSide = 64;  // vertices a side: each array spans several pages

// A flat grid facing +Y with a colour and texture coordinates per vertex, 32-bit indices: every
// array lies in the file as the geometry keeps it.
std::vector<std::uint8_t> colouredGrid() {
  test::Bin positions, normals, colors, uvs, indices;
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) {
      const float u = x / float(kSide - 1), v = z / float(kSide - 1);
      positions.add<float>({u * 2 - 1, 0, v * 2 - 1});
      normals.add<float>({0, 1, 0});
      colors.add<float>({u, v, 0.5f, 1});
      uvs.add<float>({u, v});
    }
  for (int z = 0; z + 1 < kSide; ++z)
    for (int x = 0; x + 1 < kSide; ++x) {
      const auto i = static_cast<std::uint32_t>(z * kSide + x);
      indices.add<std::uint32_t>({i, i + kSide, i + 1, i + 1, i + kSide, i + kSide + 1});
    }
  std::vector<std::uint8_t> bin;
  std::string views, accessors;
  const char* types[] = {"VEC3", "VEC3", "VEC4", "VEC2", "SCALAR"};
  const test::Bin* parts[] = {&positions, &normals, &colors, &uvs, &indices};
  for (int i = 0; i < 5; ++i) {
    const std::size_t count = i == 4 ? (kSide - 1) * (kSide - 1) * 6 : kSide * kSide;
    views += std::string(i ? "," : "") + R"({"buffer":0,"byteOffset":)" +
             std::to_string(bin.size()) + R"(,"byteLength":)" + std::to_string(parts[i]->size()) +
             "}";
    accessors += std::string(i ? "," : "") + R"({"bufferView":)" + std::to_string(i) +
                 R"(,"componentType":)" + (i == 4 ? "5125" : "5126") + R"(,"count":)" +
                 std::to_string(count) + R"(,"type":")" + types[i] + "\"" +
                 (i == 0 ? R"(,"min":[-1,0,-1],"max":[1,0,1])" : "") + "}";
    bin.insert(bin.end(), parts[i]->bytes().begin(), parts[i]->bytes().end());
  }
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
      R"(}],"bufferViews":[)" + views + R"(],"accessors":[)" + accessors +
      R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"COLOR_0":2,)"
      R"("TEXCOORD_0":3},"indices":4}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
  return test::makeGlb(json, bin);
}

template <class T>
std::vector<T> bufferContents(const GlBuffer& buffer, std::size_t count) {
  std::vector<T> out(count);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)), out.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return out;
}

class FileBytesUploadTest : public SceneRendererTest {
 protected:
  void SetUp() override {
    SceneRendererTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    glb_ = colouredGrid();
    std::ofstream(dir_.path() / "grid.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(glb_.data()),
               static_cast<std::streamsize>(glb_.size()));
  }
  Model fromDisk() {
    auto loaded = loadModelFile({"grid.glb", dir_.path() / "grid.glb", nullptr}, 1 << 30);
    EXPECT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->model.fileBytes);
    return std::move(loaded->model);
  }
  Model fromMemory() {
    auto loaded = loadModelFile(
        {"grid.glb", {}, std::make_shared<const std::vector<std::uint8_t>>(glb_)}, 1 << 30);
    EXPECT_TRUE(loaded) << loaded.error();
    return std::move(loaded->model);
  }
  std::vector<std::uint8_t> picture(const Model& model) {
    renderer_->setModel(&model);
    GridSettings noGrid;
    noGrid.visible = false;
    renderer_->render(target_, topView(3), SceneLighting{}, noGrid, {});
    renderer_->setModel(nullptr);
    return target_.readPixels();
  }

  TempDir dir_;
  std::vector<std::uint8_t> glb_;
};

TEST_F(FileBytesUploadTest, SharedWithTheDriverTheModelLooksAsCopied) {
  if (!GpuGeometry::canShareFileBytes()) GTEST_SKIP() << "the driver shares no client memory";
  Model disk = fromDisk(), memory = fromMemory();
  const std::vector<std::uint8_t> shared = picture(disk), copied = picture(memory);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < copied.size(); i += 4)
    colours.insert(copied[i] << 16 | copied[i + 1] << 8 | copied[i + 2]);
  EXPECT_GT(colours.size(), 100u);  // the vertex colours show
  EXPECT_EQ(shared, copied);

  SceneResources resources;
  ASSERT_TRUE(resources.sharesFileBytes());
  const std::uint64_t dropped = disk.fileBytes->droppedBytes();
  resources.setModel(&disk);
  // All but the tangents made for the upload.
  EXPECT_EQ(resources.sharedBytes(), resources.modelBytes() - kSide * kSide * 16);
  EXPECT_EQ(disk.fileBytes->droppedBytes(), dropped);  // the driver reads them all
  // The buffers keep the bytes alive after the model is gone.
  const Geometry copy = memory.geometries[0];
  disk = Model{};
  EXPECT_EQ(bufferContents<glm::vec4>(resources.geometry(0)->colors, copy.colors.size()),
            copy.colors.toVector());
}

TEST_F(FileBytesUploadTest, CopiedTheArraysOnlyTheUploadReadsAreGivenBack) {
  const Model disk = fromDisk(), memory = fromMemory();
  const Geometry& d = disk.geometries[0];
  const Geometry& m = memory.geometries[0];
  ASSERT_TRUE(d.colors.refers() && d.uv0.refers() && d.positions.refers());
  SceneResources resources;
  resources.setShareFileBytes(false);
  const std::uint64_t dropped = disk.fileBytes->droppedBytes();
  resources.setModel(&disk);
  EXPECT_EQ(resources.sharedBytes(), 0u);
  // Colours and texture coordinates lie side by side: all their pages but the two they share
  // with the normals and the indices.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t uploadOnly = (d.colors.size() * 16 + d.uv0.size() * 8);
  EXPECT_GE(disk.fileBytes->droppedBytes() - dropped, uploadOnly - 2 * page);
  EXPECT_LE(disk.fileBytes->droppedBytes() - dropped, uploadOnly);
  // The GPU has the values; what picking, bounds and the normals overlay read is intact.
  const GpuGeometry* g = resources.geometry(0);
  ASSERT_TRUE(g);
  EXPECT_EQ(bufferContents<glm::vec4>(g->colors, m.colors.size()), m.colors.toVector());
  EXPECT_EQ(bufferContents<glm::vec2>(g->uv0, m.uv0.size()), m.uv0.toVector());
  EXPECT_EQ(d.positions, m.positions.toVector());
  EXPECT_EQ(d.normals, m.normals.toVector());
  EXPECT_EQ(d.indices, m.indices.toVector());
  EXPECT_EQ(d.vertexCount(), m.vertexCount());
}

}  // namespace
}  // namespace ombrix::engine::gl
