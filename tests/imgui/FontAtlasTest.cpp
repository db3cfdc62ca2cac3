#include "imgui/FontAtlas.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/Fonts.h"
#include "resources/Resolver.h"

namespace ombrix::imgui {
namespace {

TEST(FontAtlas, FontHeightPerEmFromTheFontTables) {
  // Inter: ascender 2728, descender -680, 2816 units per em. JetBrains Mono: 1020, -300, 1000.
  const std::pair<const char*, double> fonts[] = {{"Inter", 3408.0 / 2816},
                                                  {"JetBrains Mono", 1.32}};
  for (const auto& [family, expected] : fonts) {
    auto font = resources::resolve(resources::embeddedResources(), resources::fontKey(family, 400));
    ASSERT_TRUE(font);
    EXPECT_NEAR(fontHeightPerEm(font->bytes), expected, 0.005) << family;
  }
  const std::uint8_t junk[] = {0, 1, 0, 0, 0, 9};
  EXPECT_EQ(fontHeightPerEm(junk), 1);
  const std::uint8_t tooManyTables[] = {0, 1, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 'h', 'e'};
  EXPECT_EQ(fontHeightPerEm(tooManyTables), 1);
}

// The summed coverage of a glyph's bitmap in the atlas: different shapes, different sums.
double coverage(const ImFontAtlas& atlas, const ImFont* font, ImWchar c) {
  const ImFontGlyph* g = font->FindGlyphNoFallback(c);
  if (!g) return -1;
  double sum = 0;
  const int x0 = static_cast<int>(g->U0 * atlas.TexWidth + 0.5f);
  const int x1 = static_cast<int>(g->U1 * atlas.TexWidth + 0.5f);
  const int y0 = static_cast<int>(g->V0 * atlas.TexHeight + 0.5f);
  const int y1 = static_cast<int>(g->V1 * atlas.TexHeight + 0.5f);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += atlas.TexPixelsAlpha8[y * atlas.TexWidth + x];
  return sum;
}

TEST(FontAtlas, InterfaceFacesCarryTheirCharacterVariantsAndTabularFigures) {
  ImFontAtlas atlas;
  FontAtlasLoader loader(atlas, resources::embeddedResources(), 1.0);
  ImFont* plain = loader.add({.key = "/fonts/Inter-Regular.otf", .emSize = 24});
  ImFont* baked = loader.add({.key = "/fonts/ui/Inter-Regular.otf", .emSize = 24});
  ImFont* tabular = loader.add({.key = "/fonts/ui/Inter-Regular-tnum.otf", .emSize = 24});
  ImFont* spaced =
      loader.add({.key = "/fonts/ui/Inter-Regular.otf", .emSize = 24, .letterSpacing = 1.2});
  EXPECT_EQ(loader.add({.key = "/fonts/ui/Missing.otf"}), nullptr);
  ASSERT_TRUE(plain && baked && tabular && spaced);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  ASSERT_TRUE(pixels);

  // cv02, cv03, cv04: open 4, 6 and 9; cv11: the single-storey a. Other letters stay.
  for (ImWchar c : {u'4', u'6', u'9', u'a'})
    EXPECT_NE(coverage(atlas, plain, c), coverage(atlas, baked, c)) << static_cast<char>(c);
  for (ImWchar c : {u'b', u'R', u'0'})
    EXPECT_EQ(coverage(atlas, plain, c), coverage(atlas, baked, c)) << static_cast<char>(c);
  EXPECT_NE(coverage(atlas, plain, u'4'), coverage(atlas, tabular, u'4'));

  // Proportional digits in the plain face, one width for all in the tabular one.
  EXPECT_NE(baked->FindGlyph('1')->AdvanceX, baked->FindGlyph('0')->AdvanceX);
  for (ImWchar c = '1'; c <= '9'; ++c)
    EXPECT_EQ(tabular->FindGlyph(c)->AdvanceX, tabular->FindGlyph('0')->AdvanceX);
  // Letter spacing widens each advance; the em size is the letters' size, not the line's.
  EXPECT_NEAR(spaced->FindGlyph('R')->AdvanceX - baked->FindGlyph('R')->AdvanceX, 1.2, 0.01);
  EXPECT_NEAR(baked->FontSize, 24 * 3408.0 / 2816, 0.01);
  // The interface's symbols are in the cut-down face.
  for (ImWchar c : {u'\u2212', u'\u00d7', u'\u2026', u'\u2318'})
    EXPECT_NE(baked->FindGlyphNoFallback(c), nullptr) << static_cast<int>(c);
}

}  // namespace
}  // namespace ombrix::imgui
