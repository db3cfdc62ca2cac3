/*
 * Imports a GLB that carries two KTX2 images in its binary chunk and checks that one bad image
 * does not fail the whole model. The test lays geometry and both files into one buffer, writes
 * JSON that points at them, and imports the result. It then checks the sound image's mip chain,
 * the empty second image, the summary and the logged warning.
 */
#include <gtest/gtest.h>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "engine/ktx2/Ktx2Writer.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

// A quad whose two textures take KTX2 sources through the extension: image 0 a sound file with
// two of its four levels, image 1 the same file claiming to be a cube map.
TEST(Ktx2Import, ABrokenKtx2ImageLeavesOnlyItsTextureEmpty) {
  ombrix::test::Bin geometry;
  geometry.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  geometry.add<float>({0, 0, 1, 0, 1, 1, 0, 1});
  auto bin = geometry.bytes();
  const auto good = test::writePlainKtx2({43, 8, 4, 2, true, 2});
  auto cube = good;
  test::put32(cube, 36, 6);
  const std::size_t goodAt = bin.size();
  bin.insert(bin.end(), good.begin(), good.end());
  while (bin.size() % 4) bin.push_back(0);
  // Taken after padding to four bytes, so the second file's view starts at its first byte and not
  // in the padding.
  const std::size_t cubeAt = bin.size();
  bin.insert(bin.end(), cube.begin(), cube.end());
  const auto n = [](std::size_t v) { return std::to_string(v); };
  // Offsets and lengths are spliced in because the compressed size is only known at run time.
  // Views 0 and 1 are positions and texture coordinates, 2 and 3 the images. The textures name no
  // ordinary source, so there is no fallback image.
  const std::string json =
      R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_texture_basisu"],)"
      R"("extensionsRequired":["KHR_texture_basisu"],"buffers":[{"byteLength":)" +
      n(bin.size()) +
      R"(}],"bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},)"
      R"({"buffer":0,"byteOffset":)" +
      n(goodAt) + R"(,"byteLength":)" + n(good.size()) + R"(},{"buffer":0,"byteOffset":)" +
      n(cubeAt) + R"(,"byteLength":)" + n(cube.size()) +
      R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3",)"
      R"("min":[0,0,0],"max":[1,1,0]},{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"}],)"
      R"("images":[{"bufferView":2,"mimeType":"image/ktx2"},{"bufferView":3,"mimeType":"image/ktx2"}],)"
      R"("textures":[{"extensions":{"KHR_texture_basisu":{"source":0}}},)"
      R"({"extensions":{"KHR_texture_basisu":{"source":1}}}],)"
      R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},)"
      R"("emissiveTexture":{"index":1}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],)"
      R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
  // Has to exist before the import, which is when the warning is logged.
  LogCapture log;
  auto model = importGlb(ombrix::test::makeGlb(json, bin));
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->images.size(), 2u);
  const Image& image = model->images[0];
  ASSERT_TRUE(image.decoded());
  EXPECT_EQ(image.encoding, "KTX2 RGBA8 + Zstandard");
  EXPECT_EQ(image.width, 8u);
  EXPECT_EQ(image.height, 4u);
  // The file's 4 x 2 level is kept as it is and the chain completed from it (2 x 1, 1 x 1).
  const auto& chain = image.mips[static_cast<std::size_t>(TexelSpace::Srgb)];
  // The chain leaves out the 8 x 4 base, which stays in the image itself: 8 + 2 + 1 texels of 4
  // bytes make 44.
  ASSERT_EQ(chain.size(), (8u + 2u + 1u) * 4u);
  // Byte i belongs to column i / 4 % 4, row i / 16 and channel i % 4 of a level four texels wide.
  // Byte 22, for example, is x 1, y 1, channel 2.
  for (std::uint32_t i = 0; i < 8 * 4; ++i)
    ASSERT_EQ(chain[i], test::texel(1, i / 4 % 4, i / 16, i % 4)) << i;
  // These are the alphas of the left 2 x 2 block, which shrinks to the first texel of the 2 x 1
  // level. Alpha has no sRGB curve, so a plain rounded mean holds: (233 + 240 + 8 + 15 + 2) / 4 =
  // 124.
  const std::uint8_t alphas[4] = {chain[3], chain[7], chain[19], chain[23]};
  EXPECT_EQ(chain[8 * 4 + 3], (alphas[0] + alphas[1] + alphas[2] + alphas[3] + 2) / 4);
  // The failed image keeps its place in the list, so image indices still match the file.
  EXPECT_FALSE(model->images[1].decoded());
  EXPECT_EQ(summarizeModel(*model, "quad.glb", 0).textureFormats,
            (std::vector<std::string>{"KTX2 RGBA8 + Zstandard", "none"}));
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "Image 1 cannot be decoded (KTX2: cube maps are not supported); its "
                           "textures stay empty"));
}

}  // namespace
}  // namespace ombrix::engine
