/*
 * Uploads a small generated image through SceneResources in a headless GL context and reads the
 * texture's mip levels back with glGetTexImage. One test supplies mip chains built on the CPU and
 * compares each level's bytes with them. The other supplies none and checks that the smallest
 * level exists all the same. Both finish by checking that GL recorded no error.
 */
#include <gtest/gtest.h>

#include "engine/MipChain.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/SceneResources.h"

namespace ombrix::engine::gl {
namespace {

// One material whose base colour and normal textures read the same 4 x 4 image.
Model modelWithImage(std::uint32_t side, bool withMips) {
  Model model;
  Image image;
  image.width = image.height = side;
  for (std::uint32_t i = 0; i < side * side; ++i) {
    // 37 is odd, so red takes a different value at each of the 64 texels of an 8 x 8 image; a
    // shifted or swapped row would show.
    const auto v = static_cast<std::uint8_t>((i * 37) % 256);
    image.rgba.insert(image.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), 40, 255});
  }
  if (withMips) {
    for (TexelSpace space : {TexelSpace::Srgb, TexelSpace::Linear})
      image.mips[static_cast<std::size_t>(space)] =
          makeMipChain(image.rgba, side, side, space).value();
  }
  model.images.push_back(std::move(image));
  model.textures.push_back(Texture{"", 0, -1});
  Material m;
  m.baseColorTexture.texture = 0;
  m.normalTexture.texture = 0;
  model.materials.push_back(m);
  return model;
}

// The size comes from GL itself: a level that was never defined reports 0 x 0 and gives an empty
// vector. The texture stays bound afterwards.
std::vector<std::uint8_t> level(GLuint texture, GLint level) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

class TextureUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a context the skip here also keeps the test body from running.
    auto ctx = EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
  }
  std::unique_ptr<EglHeadless> context_;
};

// The GPU holds the levels made on the CPU, byte for byte, in each space the material reads.
TEST_F(TextureUploadTest, LevelsAreTheChainMadeBesideTheDecoding) {
  const Model model = modelWithImage(8, true);
  SceneResources resources;
  resources.setModel(&model);
  const Image& image = model.images[0];
  for (ColorSpace space : {ColorSpace::Srgb, ColorSpace::Linear}) {
    const GLuint id = resources.texture(model, 0, space);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(level(id, 0), image.rgba);
    // Chains are stored by TexelSpace and looked up by ColorSpace, so both must give a space the
    // same index.
    const auto& chain = image.mips[static_cast<std::size_t>(space)];
    GLint l = 1;
    // The chain leaves out the full-size level: 4 x 4, 2 x 2 and 1 x 1 are GL levels 1 to 3.
    for (const MipLevel& m : mipLevels(8, 8)) {
      SCOPED_TRACE(l);
      EXPECT_EQ(level(id, l++),
                std::vector<std::uint8_t>(chain.begin() + static_cast<long>(m.offset),
                                          chain.begin() + static_cast<long>(m.offset + m.bytes())));
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An image read without a chain (another reader, or a chain refused) still gets every level.
TEST_F(TextureUploadTest, ImageWithoutChainGetsTheDriversLevels) {
  const Model model = modelWithImage(8, false);
  SceneResources resources;
  resources.setModel(&model);
  const GLuint id = resources.texture(model, 0, ColorSpace::Linear);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(level(id, 3).size(), 4u);  // 1 x 1
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace ombrix::engine::gl
