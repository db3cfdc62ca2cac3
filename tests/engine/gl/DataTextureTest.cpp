// Long lists of texels (joint matrices, morph data) laid out in rows within the GPU's limit, and
// refused cleanly beyond it.
#include "engine/gl/DataTexture.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/gl/EglHeadless.h"

namespace ombrix::engine::gl {
namespace {

TEST(DataTextureLayout, RowsAsWideAsAllowedAndNothingBeyondTheLimit) {
  using L = DataTexture::Layout;
  struct Row {
    std::size_t texels;
    int maxSide;
    std::optional<L> expected;
  };
  const Row rows[] =
      {
          {0, 16, L{1, 1}},          {3, 16, L{3, 1}},     {16, 16, L{16, 1}},
          {17, 16, L{16, 2}},        {256, 16, L{16, 16}}, {257, 16, std::nullopt},
          {6000, 16384, L{4096, 2}},  // wider rows than 4096 are never made
          {1, 0, std::nullopt},
      };
  for (const Row& r : rows) {
    const auto got = DataTexture::layout(r.texels, r.maxSide);
    ASSERT_EQ(got.has_value(), r.expected.has_value()) << r.texels << " in " << r.maxSide;
    if (got) {
      EXPECT_EQ(std::make_pair(got->width, got->rows),
                std::make_pair(r.expected->width, r.expected->rows))
          << r.texels << " in " << r.maxSide;
    }
  }
}

TEST(DataTextureUpload, FillsRowsInOrderAndRefusesWithoutAGlError) {
  auto ctx = EglHeadless::create();
  if (!ctx) GTEST_SKIP() << ctx.error();
  DataTexture texture;
  std::vector<float> values(40 * 4);
  std::iota(values.begin(), values.end(), 0.0f);
  ASSERT_TRUE(texture.upload(values.data(), 40, DataTexture::Channels::Rgba, 16));
  glBindTexture(GL_TEXTURE_2D, texture.id());
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(16, 3));
  std::vector<float> read(static_cast<std::size_t>(w * h * 4));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, read.data());
  // Texel i at (i % 16, i / 16); the short last row holds texels 32 to 39.
  for (std::size_t i : {0u, 15u, 16u, 33u, 39u}) EXPECT_EQ(read[i * 4 + 1], values[i * 4 + 1]) << i;

  // 300 texels do not fit 16 x 16: refused, no GL error, the old content kept.
  std::vector<float> more(300 * 4, 1.0f);
  EXPECT_FALSE(texture.upload(more.data(), 300, DataTexture::Channels::Rgba, 16));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(h, 3);
}

}  // namespace
}  // namespace ombrix::engine::gl
