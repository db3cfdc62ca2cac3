#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include "engine/ImageDecoder.h"
#include "engine/InjectedFaults.h"
#include "support/TestPng.h"

namespace ombrix::engine {
namespace {

// A width x height image whose top row is red and the rest blue.
std::vector<std::uint8_t> pixels(int width, int height) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool top = y == 0;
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
  unsigned char* data = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgba.data(), width, 0, height, TJPF_RGBA, &data, &size, TJSAMP_444, 95, 0);
  std::vector<std::uint8_t> out(data, data + size);
  tjFree(data);
  tjDestroy(handle);
  return out;
}

TEST(ImageDecoder, DecodesPngAndJpegTopRowFirst) {
  for (const auto& bytes : {png(16, 16), jpeg(16, 16)}) {
    auto image = decodeImage(bytes, {});
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 16u);
    ASSERT_EQ(image->rgba.size(), 16u * 16u * 4u);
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
  const Case cases[] = {
      {"garbage", {1, 2, 3, 4}, {}, "not a PNG or JPEG image"},
      {"empty", {}, {}, "not a PNG or JPEG image"},
      {"png too wide", png(16, 4), small, "PNG: image of 16 x 4 pixels exceeds the limit of 8"},
      {"jpeg too tall", jpeg(4, 16), small, "JPEG: image of 4 x 16 pixels exceeds the limit of 8"},
      {"png over budget", png(16, 16), {16384, 1000}, "PNG: image needs more memory than allowed"},
  };
  for (const Case& c : cases) {
    auto image = decodeImage(c.bytes, c.limits);
    ASSERT_FALSE(image.ok()) << c.name;
    EXPECT_EQ(image.error(), c.error) << c.name;
  }
  auto truncated = decodeImage(truncatedPng, {});
  ASSERT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.error().rfind("PNG: ", 0), 0u) << truncated.error();
}

TEST(ImageDecoder, RunningOutOfMemoryIsAFailure) {
  for (const auto& bytes : {png(16, 16), jpeg(16, 16)}) {
    {
      ScopedAllocationHook fault(test::outOfMemoryAt<AllocationSite::ImagePixels>);
      auto image = decodeImage(bytes, {});
      ASSERT_FALSE(image.ok());
      EXPECT_EQ(image.error(), "out of memory");
    }
    EXPECT_TRUE(decodeImage(bytes, {}).ok());
  }
}

TEST(ImageDecoder, ImagesShareOneBudget) {
  std::atomic<std::uint64_t> budget{16 * 16 * 4 + 100};
  EXPECT_TRUE(decodeImage(png(16, 16), {}, &budget).ok());
  auto second = decodeImage(png(16, 16), {}, &budget);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "PNG: images need more memory than allowed");
}

}  // namespace
}  // namespace ombrix::engine
