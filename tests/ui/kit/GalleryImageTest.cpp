// The gallery page against its reviewed reference image, and the theme's colours where the
// page draws them opaque. To accept a new image after looking at it:
// OMBRIX_UPDATE_REFERENCES=1 ./ui_kit_gl_tests (or scripts/promote-references).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Gallery.h"
#include "engine/ImageDecoder.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/PngEncoder.h"

namespace ombrix::gallery {
namespace {

// The page holds formatted numbers, so the locale is set during static initialisation, before the
// suite renders it.
const bool kEnglishLocale = (setenv("LC_ALL", "en_US.UTF-8", 1), true);

const std::filesystem::path kReference =
    std::filesystem::path(OMBRIX_SOURCE_DIR) / "tests" / "data" / "reference" / "ui-gallery.png";

// The page is rendered once for the suite and both tests read the same pixels, so neither may
// change them.
class GalleryImageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kEnglishLocale);
    auto context = engine::gl::EglHeadless::create();
    if (!context) {
      // The reason is kept rather than skipping here, and SetUp then skips each test with it. A
      // failed render leaves it empty and page_ null, which SetUp turns into a failure instead.
      skip_ = context.error();
      return;
    }
    auto page = renderGallery();
    ASSERT_TRUE(page) << page.error();
    page_ = new Page(std::move(*page));
  }
  static void TearDownTestSuite() {
    delete page_;
    page_ = nullptr;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(page_);
  }
  // Rows are packed without padding, four bytes a pixel: at width 800, (3, 2) starts at byte (2 *
  // 800 + 3) * 4 = 6412. Bounds are not checked.
  static const std::uint8_t* pixel(int x, int y) {
    return &page_->rgba[static_cast<std::size_t>((y * page_->width + x) * 4)];
  }
  static Page* page_;
  static std::string skip_;
};
Page* GalleryImageTest::page_ = nullptr;
std::string GalleryImageTest::skip_;

TEST_F(GalleryImageTest, MatchesTheReviewedReference) {
  auto png = engine::gl::encodePng(page_->rgba, page_->width, page_->height);
  ASSERT_TRUE(png);
  // Comes before the reference is opened, so a first image can be written where none exists.
  if (std::getenv("OMBRIX_UPDATE_REFERENCES")) {
    std::ofstream(kReference, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    GTEST_SKIP() << "wrote " << kReference;
  }
  std::ifstream in(kReference, std::ios::binary);
  ASSERT_TRUE(in) << "no reference image " << kReference;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto expected = engine::decodeImage(bytes, {});
  ASSERT_TRUE(expected);
  // The loop below indexes both images with one offset, which needs equal sizes.
  ASSERT_EQ(expected->width, page_->width);
  ASSERT_EQ(expected->height, page_->height);
  std::size_t off = 0;
  for (std::size_t i = 0; i < page_->rgba.size(); i += 4) {
    bool differs = false;
    for (int c = 0; c < 4; ++c)
      differs |= std::abs(int(page_->rgba[i + c]) - int(expected->rgba[i + c])) > 5;
    // A pixel counts once, however many of its channels are off.
    off += differs;
  }
  const std::size_t pixels = page_->rgba.size() / 4;
  // Integer division: 2500 pixels allow 2 to differ, fewer than 1000 allow none.
  EXPECT_LE(off, pixels / 1000) << off << " of " << pixels << " pixels differ by more than 5/255";
}

TEST_F(GalleryImageTest, ThemeColoursAreExactWhereDrawnOpaque) {
  ASSERT_GE(page_->probes.size(), 20u);
  for (const Probe& p : page_->probes) {
    // An empty rectangle would give 0 matches of 0 and pass the `everywhere` check.
    ASSERT_LT(p.x0, p.x1) << p.name;
    ASSERT_LT(p.y0, p.y1) << p.name;
    int matches = 0, total = 0;
    for (int y = p.y0; y < p.y1; ++y)
      for (int x = p.x0; x < p.x1; ++x) {
        const std::uint8_t* px = pixel(x, y);
        // Packed as 0xRRGGBB, so 255, 128, 0 becomes 0xff8000; alpha is checked separately.
        const std::uint32_t rgb = std::uint32_t(px[0]) << 16 | px[1] << 8 | px[2];
        matches += rgb == p.rgb && px[3] == 255;
        ++total;
      }
    // Text blends into its background at glyph edges, so one exact pixel is enough there.
    if (p.everywhere)
      EXPECT_EQ(matches, total) << p.name << " at " << p.x0 << "," << p.y0;
    else
      EXPECT_GT(matches, 0) << p.name << ": no pixel of the exact text colour";
  }
}

}  // namespace
}  // namespace ombrix::gallery
