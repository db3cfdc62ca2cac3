/*
 * Checks PNG decoding, resizing and the alpha blur on the embedded logo and on a small opaque
 * square. Pixels are four bytes in row order, so the alpha of (x, y) is at (y * width + x) * 4 +
 * 3.
 */
#include "host/Image.h"

#include <gtest/gtest.h>

#include "resources/Resolver.h"

namespace ombrix::host {
namespace {

TEST(Image, DecodesTheEmbeddedLogoAndRejectsDamagedPngs) {
  auto png = resources::resolve(resources::embeddedResources(), "/logo.png");
  ASSERT_TRUE(png);
  auto logo = decodePng(png->bytes);
  ASSERT_TRUE(logo) << logo.error();
  EXPECT_EQ(logo->width, 1024);
  EXPECT_EQ(logo->height, 1024);
  EXPECT_EQ(logo->rgba[3], 0);  // a transparent corner

  auto cut = png->bytes;
  cut.resize(cut.size() / 3);
  EXPECT_FALSE(decodePng(cut));

  Image icon = resized(*logo, 64, 64);
  EXPECT_EQ(icon.rgba.size(), 64u * 64 * 4);
  EXPECT_GT(icon.rgba[(32 * 64 + 32) * 4 + 3], 200);  // the mark's middle stays solid
}

TEST(Image, BlurKeepsTheAmountOfAlpha) {
  Image square{10, 10, std::vector<std::uint8_t>(400, 255)};
  Image soft = blurredAlpha(square, 12, 3);
  // The margin of 12 is added on both sides: 10 + 2 * 12 = 34.
  ASSERT_EQ(soft.width, 34);
  double total = 0;
  for (int i = 0; i < soft.width * soft.height; ++i) total += soft.rgba[i * 4 + 3] / 255.0;
  // The square's 100 opaque pixels must survive as a sum; the tolerance leaves room for rounding
  // to bytes.
  EXPECT_NEAR(total, 100, 2);
  EXPECT_LT(soft.rgba[(17 * 34 + 17) * 4 + 3], 255);  // the centre softened
  EXPECT_EQ(soft.rgba[3], 0);                         // nothing reaches the far corner
}

}  // namespace
}  // namespace ombrix::host
