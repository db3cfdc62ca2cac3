/*
 * Builds small PNG, JPEG and WebP images in memory and checks what decodeImage makes of them. The
 * encoders share one pixel pattern, a red top row over blue, so a single set of checks covers
 * size, row order and channel order in each format. Damaged or oversized input is made by cutting
 * encoded data short, by rewriting a WebP header or by passing tight limits. The last tests make
 * the pixel allocation fail and let two images draw on one memory budget.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstring>

#include "engine/ImageDecoder.h"
#include "engine/InjectedFaults.h"
#include "engine/TestWebp.h"
#include "support/TestPng.h"

namespace ombrix::engine {
namespace {

// A width x height image whose top row is red and the rest blue.
std::vector<std::uint8_t> pixels(int width, int height) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool top = y == 0;
      // Four bytes per pixel in the order red, green, blue, alpha, with no padding between rows,
      // as the encoders below expect.
      out.insert(out.end(), {static_cast<std::uint8_t>(top ? 255 : 0), 0,
                             static_cast<std::uint8_t>(top ? 0 : 255), 255});
    }
  return out;
}

std::vector<std::uint8_t> png(int width, int height) {
  return encodeTestPng(pixels(width, height), width, height);
}

std::vector<std::uint8_t> jpeg(int width, int height) {
  auto rgba = pixels(width, height);
  tjhandle handle = tjInitCompress();
  // With a null pointer and size 0, TurboJPEG allocates the output itself; it must be released
  // with tjFree, after the copy.
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows. TJSAMP_444 keeps colour at full resolution; subsampling it
  // vertically would mix the red row with the blue one below.
  tjCompress2(handle, rgba.data(), width, 0, height, TJPF_RGBA, &data, &size, TJSAMP_444, 95, 0);
  std::vector<std::uint8_t> out(data, data + size);
  tjFree(data);
  tjDestroy(handle);
  return out;
}

std::vector<std::uint8_t> webp(int width, int height) {
  return test::encodeTestWebp(pixels(width, height), width, height);
}

// A lossless WebP file whose header declares width x height pixels; its pixel data is that of a
// 16 x 16 image, so it ends early for a larger one.
std::vector<std::uint8_t> webpDeclaring(std::uint32_t width, std::uint32_t height) {
  auto bytes = webp(16, 16);
  // The length check makes sure that byte 24 exists, and the tag check that the size field is at
  // byte 21, as in a file whose first chunk is VP8L.
  if (bytes.size() < 25 || std::memcmp(bytes.data() + 12, "VP8L", 4) != 0)
    throw std::logic_error("the encoder did not write a plain lossless file");
  // Width - 1 and height - 1 take 14 bits each, and the top 4 bits are kept from the old byte 24.
  // For 512 x 512 the first three bytes become FF C1 7F. The largest size that fits is 16384,
  // stored as 16383.
  const std::uint32_t bits =
      (width - 1) | ((height - 1) << 14) | (std::uint32_t{bytes[24]} >> 4 << 28);
  for (int i = 0; i < 4; ++i)
    bytes[21 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  return bytes;
}

TEST(ImageDecoder, DecodesPngJpegAndWebpTopRowFirst) {
  for (const auto& bytes : {png(16, 16), jpeg(16, 16), webp(16, 16)}) {
    auto image = decodeImage(bytes, {});
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 16u);
    ASSERT_EQ(image->rgba.size(), 16u * 16u * 4u);
    // JPEG is lossy, so the colours are checked against loose bounds instead of 255 and 0.
    EXPECT_GT(image->rgba[0], 200);  // top-left is red
    EXPECT_LT(image->rgba[2], 60);
    EXPECT_GT(image->rgba[(15 * 16) * 4 + 2], 200);  // bottom-left is blue
  }
}

TEST(ImageDecoder, RefusesWhatItCannotOrMayNotDecode) {
  ImageLimits small;
  small.maxDimension = 8;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageLimits limits;
    std::string error;
  };
  auto truncatedPng = png(16, 16);
  truncatedPng.resize(truncatedPng.size() / 2);
  auto truncatedWebp = webp(16, 16);
  truncatedWebp.resize(truncatedWebp.size() / 2);
  // 16 x 16 pixels need 1024 bytes, just over the budget of 1000 used for the PNG. The header-only
  // WebP ends after 20 bytes, before its dimensions.
  const Case cases[] = {
      {"garbage", {1, 2, 3, 4}, {}, "not a PNG, JPEG or WebP image"},
      {"empty", {}, {}, "not a PNG, JPEG or WebP image"},
      {"png too wide", png(16, 4), small, "PNG: image of 16 x 4 pixels exceeds the limit of 8"},
      {"jpeg too tall", jpeg(4, 16), small, "JPEG: image of 4 x 16 pixels exceeds the limit of 8"},
      {"png over budget", png(16, 16), {16384, 1000}, "PNG: image needs more memory than allowed"},
      {"webp too wide", webp(16, 4), small, "WebP: image of 16 x 4 pixels exceeds the limit of 8"},
      {"webp declaring a huge size", webpDeclaring(16384, 16384), small,
       "WebP: image of 16384 x 16384 pixels exceeds the limit of 8"},
      {"webp declaring more than it holds",
       webpDeclaring(512, 512),
       {},
       "WebP: the image data cannot be decoded"},
      {"webp truncated", truncatedWebp, {}, "WebP: the data ends early"},
      {"webp header only",
       std::vector<std::uint8_t>(truncatedWebp.begin(), truncatedWebp.begin() + 20),
       {},
       "WebP: the data ends early"},
  };
  for (const Case& c : cases) {
    auto image = decodeImage(c.bytes, c.limits);
    ASSERT_FALSE(image.ok()) << c.name;
    EXPECT_EQ(image.error(), c.error) << c.name;
  }
  auto truncated = decodeImage(truncatedPng, {});
  ASSERT_FALSE(truncated.ok());
  // Only the prefix is compared, leaving the rest of the PNG message open.
  EXPECT_EQ(truncated.error().rfind("PNG: ", 0), 0u) << truncated.error();
}

TEST(ImageDecoder, RunningOutOfMemoryIsAFailure) {
  for (const auto& bytes : {png(16, 16), jpeg(16, 16), webp(16, 16)}) {
    {
      ScopedAllocationHook fault(test::outOfMemoryAt<AllocationSite::ImagePixels>);
      auto image = decodeImage(bytes, {});
      ASSERT_FALSE(image.ok());
      EXPECT_EQ(image.error(), "out of memory");
    }
    // The hook ended with its block, so the same bytes must decode again.
    EXPECT_TRUE(decodeImage(bytes, {}).ok());
  }
}

TEST(ImageDecoder, ImagesShareOneBudget) {
  // The first image uses 1024 of the 1124 bytes. The 100 left are too few for the second, though
  // it would pass its own limits.
  std::atomic<std::uint64_t> budget{16 * 16 * 4 + 100};
  EXPECT_TRUE(decodeImage(png(16, 16), {}, &budget).ok());
  auto second = decodeImage(png(16, 16), {}, &budget);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "PNG: images need more memory than allowed");
}

}  // namespace
}  // namespace ombrix::engine
