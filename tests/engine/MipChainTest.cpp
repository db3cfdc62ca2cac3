#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/GltfImporter.h"
#include "engine/MipChain.h"

namespace ombrix::engine {
namespace {

std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h, std::uint8_t v, std::uint8_t a) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), {v, v, v, a});
  return out;
}

// Texels alternate black and white one by one; alpha is 255 on white and 0 on black.
std::vector<std::uint8_t> checker(std::uint32_t side) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      out.insert(out.end(), {v, v, v, v});
    }
  return out;
}

TEST(MipChain, LevelsHalveDownToOneTexel) {
  const auto levels = mipLevels(5, 3);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].width, 2u);
  EXPECT_EQ(levels[0].height, 1u);
  EXPECT_EQ(levels[0].offset, 0u);
  EXPECT_EQ(levels[1].width, 1u);
  EXPECT_EQ(levels[1].height, 1u);
  EXPECT_EQ(levels[1].offset, 8u);
  EXPECT_EQ(mipLevels(1024, 1).size(), 10u);
  EXPECT_TRUE(mipLevels(1, 1).empty());
}

// Half black, half white is half the light: sRGB 188 for colour, the mean 128 for data; alpha
// is a plain mean in both.
TEST(MipChain, CheckerAveragesInLinearLightForColourAndPlainlyForData) {
  const auto image = checker(4);
  for (auto [space, grey] :
       {std::pair{TexelSpace::Srgb, 188}, std::pair{TexelSpace::Linear, 128}}) {
    auto chain = makeMipChain(image, 4, 4, space);
    ASSERT_TRUE(chain) << chain.error();
    ASSERT_EQ(chain->size(), (2 * 2 + 1) * 4u);  // 2 x 2, then 1 x 1
    for (std::size_t texel = 0; texel < 5; ++texel) {
      SCOPED_TRACE(texel);
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ((*chain)[texel * 4 + c], grey);
      EXPECT_EQ((*chain)[texel * 4 + 3], 128);
    }
  }
}

// The conversions to linear light and back must not drift: every sRGB value survives every level.
TEST(MipChain, FlatColourKeepsItsValueAtEveryLevel) {
  for (int v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    auto chain = makeMipChain(flat(8, 2, value, value), 8, 2, TexelSpace::Srgb);
    ASSERT_TRUE(chain);
    for (std::uint8_t b : *chain) ASSERT_EQ(b, value) << "value " << v;
  }
}

// An odd last column or row is left out of the level below, as the GPU's box filter does;
// nothing is read past the image (the sanitizers would say).
TEST(MipChain, OddSidesStayInsideTheImage) {
  // 3 x 1: red, green, blue.
  const std::vector<std::uint8_t> row = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  auto chain = makeMipChain(row, 3, 1, TexelSpace::Linear);
  ASSERT_TRUE(chain);
  EXPECT_EQ(*chain, (std::vector<std::uint8_t>{128, 128, 0, 255}));
}

TEST(MipChain, RefusesSizesItCannotTrust) {
  const std::vector<std::uint8_t> four(16, 0);
  struct Case {
    std::uint32_t w, h;
    std::size_t bytes;
  };
  for (Case c :
       {Case{0, 4, 0}, Case{4, 0, 0}, Case{2, 2, 15}, Case{2, 2, 17}, Case{kMaxMipSide + 1, 1, 16},
        Case{1, 0xFFFFFFFFu, 16}, Case{0x10000, 0x10000, 16}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    std::vector<std::uint8_t> bytes(c.bytes, 0);
    EXPECT_FALSE(makeMipChain(bytes, c.w, c.h, TexelSpace::Srgb));
  }
  EXPECT_TRUE(mipLevels(kMaxMipSide + 1, 1).empty());
}

// The importer makes each image's chain in the spaces its materials read it in, and only those.
TEST(MipChain, ImportMakesChainsForTheSpacesTheMaterialsUse) {
  const auto path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / "DamagedHelmet.glb";
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << "no " << path;
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  auto model = importGlb(bytes);
  ASSERT_TRUE(model) << model.error();
  const std::vector<std::uint8_t> spaces = imageSpaces(*model);
  ASSERT_EQ(spaces.size(), model->images.size());
  int srgb = 0, linear = 0;
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const Image& image = model->images[i];
    ASSERT_TRUE(image.decoded());
    const auto levels = mipLevels(image.width, image.height);
    for (TexelSpace space : {TexelSpace::Srgb, TexelSpace::Linear}) {
      const bool wanted = spaces[i] & (1u << static_cast<unsigned>(space));
      const auto& chain = image.mips[static_cast<std::size_t>(space)];
      EXPECT_EQ(chain.size(), wanted ? levels.back().offset + levels.back().bytes() : 0u);
      (space == TexelSpace::Srgb ? srgb : linear) += wanted;
    }
  }
  // Base colour and emissive; metal-roughness, normal and occlusion.
  EXPECT_EQ(srgb, 2);
  EXPECT_EQ(linear, 3);
}

}  // namespace
}  // namespace ombrix::engine
