/*
 * Decodes small KTX2 files built in memory by the writer and checks both the texels that come out
 * and the errors that bad files give. The first test recomputes each texel with the formula that
 * filled the file. The second builds a sound file per row, damages it at a byte offset and looks
 * for a piece of the error text. The last shows that the size limit speaks before the level data
 * is looked at. The offsets used in the edits mirror the writer's layout, so a change there has to
 * be repeated here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/ImageDecoder.h"
#include "engine/ktx2/Ktx2Writer.h"

namespace ombrix::engine {
namespace {

using test::PlainKtx2;
using test::put32;
using test::put64;
using test::texel;
using test::writePlainKtx2;

Result<Image> decode(const std::vector<std::uint8_t>& bytes) {
  return decodeImage(bytes, ImageLimits{});
}

TEST(Ktx2Plain, DecodesEveryLevelStoredOrInflated) {
  struct Case {
    const char* name;
    PlainKtx2 file;
    const char* format;
  };
  // The odd sizes matter: a 3-wide RGB row is 9 bytes, so a reader that expected rows padded to
  // four bytes would misplace texels. Level count 0 is legal in KTX2, and the writer still stores
  // one level for it.
  const Case cases[] = {
      {"rgba", {37, 2, 2, 1, false, 1}, "KTX2 RGBA8"},
      {"rgb sRGB", {29, 3, 5, 1, false, 2}, "KTX2 RGB8"},
      {"rgba zstd mips", {43, 7, 3, 3, true, 2}, "KTX2 RGBA8 + Zstandard"},
      {"rgb zstd", {23, 5, 4, 0, true, 1}, "KTX2 RGB8 + Zstandard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = decode(writePlainKtx2(c.file));
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->encoding, c.format);
    EXPECT_EQ(image->mimeType, "image/ktx2");
    ASSERT_EQ(image->width, c.file.width);
    ASSERT_EQ(image->height, c.file.height);
    const bool alpha = c.file.vkFormat == 37 || c.file.vkFormat == 43;
    // A count of 0 is read as one stored level, so no mips are carried then.
    const std::uint32_t levels = std::max(c.file.levelCount, 1u);
    EXPECT_EQ(image->carriedLevels, levels - 1);
    // Byte offset of the current level in carriedMips, which holds levels 1 and up back to back
    // while level 0 sits in rgba. For 7 x 3 with three levels the mips are 3 x 1 and 1 x 1, so it
    // ends at 12 + 4 = 16.
    std::size_t mipAt = 0;
    for (std::uint32_t l = 0; l < levels; ++l) {
      const std::uint32_t w = std::max(1u, c.file.width >> l), h = std::max(1u, c.file.height >> l);
      const std::uint8_t* px = l == 0 ? image->rgba.data() : image->carriedMips.data() + mipAt;
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
          for (std::uint32_t ch = 0; ch < 4; ++ch) {
            // Formats of three channels come out as RGBA with an opaque alpha, which the file
            // itself does not hold.
            const std::uint8_t want = ch == 3 && !alpha ? 255 : texel(l, x, y, ch);
            ASSERT_EQ(px[(y * w + x) * 4 + ch], want) << "level " << l << " at " << x << "," << y;
          }
      if (l > 0) mipAt += std::size_t{w} * h * 4;
    }
    EXPECT_EQ(image->carriedMips.size(), mipAt);
  }
}

// Each row breaks one part of a valid file; the file must be refused with the reason named.
TEST(Ktx2Plain, RefusesBrokenPartsWithTheirReason) {
  using Edit = std::function<void(std::vector<std::uint8_t>&)>;
  struct Case {
    const char* name;
    PlainKtx2 file;
    Edit edit;
    const char* message;
  };
  const PlainKtx2 plain{};
  const PlainKtx2 packed{37, 4, 4, 1, true, 1};
  // The descriptor follows the 80-byte header and one 24-byte level entry, so it starts at 104.
  // Its basic block begins 4 bytes later, after the total size.
  const std::size_t dfd = 80 + 24;  // one level
  // In the level entry, 80 is the offset, 88 the stored length and 96 the unpacked length. The
  // length ~0 makes offset plus length wrap: 216 + (2^64 - 1) gives 215, which a plain sum check
  // would accept.
  const Case cases[] = {
      {"header cut", plain, [](auto& b) { b.resize(60); }, "the header ends early (60 of 80"},
      {"signature", plain, [](auto& b) { b[5] = '1'; }, "not a PNG, JPEG or WebP image"},
      {"no pixels", plain, [](auto& b) { put32(b, 24, 0); }, "no pixels"},
      {"volume", plain, [](auto& b) { put32(b, 28, 4); }, "3D textures are not supported"},
      {"array", plain, [](auto& b) { put32(b, 32, 3); }, "texture arrays are not supported"},
      {"cube", plain, [](auto& b) { put32(b, 36, 6); }, "cube maps are not supported"},
      {"levels", plain, [](auto& b) { put32(b, 40, 3); }, "level count 3 exceeds the 2 levels"},
      {"scheme", plain, [](auto& b) { put32(b, 44, 9); }, "unknown supercompression scheme 9"},
      {"zlib", plain, [](auto& b) { put32(b, 44, 3); }, "not supported for plain texels"},
      {"level outside", plain, [](auto& b) { put64(b, 80, 1u << 30); },
       "level 0 (16 bytes at 1073741824) lies outside the file"},
      {"level length", plain, [](auto& b) { put64(b, 88, ~0ull); }, "lies outside the file"},
      {"lengths differ", plain, [](auto& b) { put64(b, 96, 15); }, "lengths differ"},
      {"level short", plain,
       [](auto& b) {
         // Both lengths shrink together; changing one alone would give the "lengths differ" error
         // instead.
         put64(b, 88, 12);
         put64(b, 96, 12);
       },
       "level 0 holds 12 bytes where its size needs 16"},
      {"dfd outside", plain, [](auto& b) { put32(b, 52, 1u << 20); },
       "the data format descriptor lies outside the file"},
      {"dfd total", plain, [=](auto& b) { put32(b, dfd, 12); }, "total size 12 does not match"},
      {"dfd block size", plain, [=](auto& b) { put32(b, dfd + 8, 2u | 4000u << 16); },
       "basic block has a size of 4000 bytes"},
      {"dfd vendor", plain, [=](auto& b) { put32(b, dfd + 4, 7); }, "is not the basic block"},
      {"transfer", plain, [=](auto& b) { b[dfd + 4 + 10] = 0; }, "neither linear nor sRGB"},
      {"format", plain, [](auto& b) { put32(b, 12, 100); }, "Vulkan format 100 is not supported"},
      {"kvd entry", plain, [](auto& b) { put32(b, b[56] | b[57] << 8, 900); },
       "key/value entry 0 runs past the key/value data"},
      {"kvd outside", plain, [](auto& b) { put32(b, 60, 1u << 24); },
       "key/value data lies outside"},
      {"ETC1S unpacked", plain, [=](auto& b) { b[dfd + 4 + 8] = 163; },
       "ETC1S data without BasisLZ"},
      {"BasisLZ without data", plain, [](auto& b) { put32(b, 44, 1); },
       "BasisLZ data without its global data"},
      {"zstd size", packed, [](auto& b) { put64(b, 96, 60); },
       "level 0 holds 60 bytes where its size needs 64"},
      {"zstd garbage", packed,
       [](auto& b) {
         // The level's offset is read from the index (its low two bytes are enough for so small a
         // file), so the header and both lengths stay right and only the Zstandard data is bad.
         const std::size_t at = b[80] | b[81] << 8;
         for (std::size_t i = at; i < b.size(); ++i) b[i] = 0x5A;
       },
       "level 0: Zstandard: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = writePlainKtx2(c.file);
    // The file must decode before the edit, otherwise a refusal would prove nothing about the
    // damaged part.
    ASSERT_TRUE(decode(bytes).ok());
    c.edit(bytes);
    auto image = decode(bytes);
    ASSERT_FALSE(image.ok());
    EXPECT_NE(image.error().find(c.message), std::string::npos) << image.error();
  }
}

TEST(Ktx2Plain, SizeLimitsApplyBeforeDecoding) {
  auto bytes = writePlainKtx2({});
  // Only the header grows; the file still holds 16 bytes of texels. Getting the limit's message
  // rather than the one about a short level shows which check runs first.
  put32(bytes, 20, 40000);
  put32(bytes, 24, 40000);
  ImageLimits limits;
  auto image = decodeImage(bytes, limits);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.error().find("exceeds the limit of 16384"), std::string::npos) << image.error();
}

}  // namespace
}  // namespace ombrix::engine
