// Radiance pictures: both scanline encodings decode to the light that was written, and damaged
// or hostile files are refused with a message, never read past their end.
#include "engine/RadianceImage.h"

#include <gtest/gtest.h>

#include <tuple>

#include "engine/RadianceHdr.h"

namespace ombrix::engine {
namespace {

using testing::radianceFile;

std::tuple<float, float, float> ramp(int x, int y) {
  return {0.5f + x, 0.25f * (y + 1), x == 3 ? 300.0f : 0.0f};
}

TEST(RadianceImageTest, FlatAndRunLengthScanlinesGiveTheWrittenLight) {
  for (bool runLength : {false, true}) {
    const auto file = radianceFile(12, 3, ramp, runLength);
    auto image = decodeRadiance(file);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 12);
    ASSERT_EQ(image->height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 12; ++x) {
        const auto [r, g, b] = ramp(x, y);
        const float* p = &image->rgb[static_cast<std::size_t>(y * 12 + x) * 3];
        // RGBE keeps 8 bits of mantissa for the brightest channel.
        const float tolerance = std::max({r, g, b}) / 128;
        EXPECT_NEAR(p[0], r, tolerance) << x << "," << y;
        EXPECT_NEAR(p[1], g, tolerance);
        EXPECT_NEAR(p[2], b, tolerance);
      }
  }
  // Runs (a count above 128 and one byte) fill as much of the plane as they say.
  std::string text = "#?RGBE\n\n-Y 1 +X 8\n";
  std::vector<std::uint8_t> runs(text.begin(), text.end());
  runs.insert(runs.end(), {2, 2, 0, 8, 136, 128, 136, 64, 136, 0, 136, 129});
  auto image = decodeRadiance(runs);
  ASSERT_TRUE(image) << image.error();
  EXPECT_NEAR(image->rgb[21], 1.0f, 0.01f);  // last pixel: red 128 / 256 * 2
  EXPECT_NEAR(image->rgb[22], 0.5f, 0.01f);
  EXPECT_NEAR(image->rgb[23], 0.0f, 0.01f);
}

TEST(RadianceImageTest, DamagedAndHostileFilesAreRefused) {
  const auto good = radianceFile(16, 4, ramp, true);
  auto withHeader = [](std::string header, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
  };
  const std::vector<std::uint8_t> line16 = {2, 2, 0, 16};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"no signature", withHeader("P6\n\n-Y 1 +X 1\n", {1, 1, 1, 128})},
      {"header without end", withHeader("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", {})},
      {"other format", withHeader("#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n", {})},
      {"flipped layout", withHeader("#?RADIANCE\n\n+Y 1 +X 1\n", {1, 2, 3, 128})},
      {"zero size", withHeader("#?RADIANCE\n\n-Y 0 +X 4\n", {})},
      {"huge size", withHeader("#?RADIANCE\n\n-Y 900000 +X 900000\n", {1, 2, 3, 4})},
      {"size over the pixel limit", withHeader("#?RADIANCE\n\n-Y 16384 +X 16384\n", {})},
      {"truncated data",
       std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() - 9))},
      {"scanline length mismatch", withHeader("#?RADIANCE\n\n-Y 1 +X 16\n", {2, 2, 0, 15})},
      {"run past the line end",
       withHeader("#?RADIANCE\n\n-Y 1 +X 16\n", {2, 2, 0, 16, 128 + 17, 5})},
      {"stretch past the line end",
       withHeader("#?RADIANCE\n\n-Y 1 +X 16\n", {2, 2, 0, 16, 17, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"zero-length stretch", withHeader("#?RADIANCE\n\n-Y 1 +X 16\n", {2, 2, 0, 16, 0, 0, 0, 0})},
      {"repeat before any pixel", withHeader("#?RADIANCE\n\n-Y 1 +X 4\n", {1, 1, 1, 3})},
      {"repeat past the line end",
       withHeader("#?RADIANCE\n\n-Y 1 +X 4\n", {9, 9, 9, 128, 1, 1, 1, 200})},
  };
  // A header line longer than any writer makes.
  cases.push_back(
      {"endless header line", withHeader("#?RADIANCE\n" + std::string(10000, 'x'), {})});
  for (const Case& c : cases) {
    auto image = decodeRadiance(c.bytes);
    ASSERT_FALSE(image) << c.what;
    EXPECT_FALSE(image.error().empty()) << c.what;
  }
  // Every prefix of a good file is refused cleanly (the sanitizers watch the reads).
  for (std::size_t n = 0; n < good.size(); n += 7)
    EXPECT_FALSE(decodeRadiance(std::span(good.data(), n)));
  EXPECT_TRUE(decodeRadiance(good));
}

}  // namespace
}  // namespace ombrix::engine
