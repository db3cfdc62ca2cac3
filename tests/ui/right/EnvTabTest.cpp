// The Env tab: the colour picker's arithmetic, and the tab changing the store only through its
// environment actions when the user presses something.
#include "ui/right/EnvTab.h"

#include <gtest/gtest.h>

#include "ui/kit/KitHarness.h"

namespace ombrix::ui::right {
namespace {

using kit::test::KitHarness;

TEST(EnvTabColourTest, HexAndHsvRoundTrip) {
  struct Row {
    const char* hex;
    double h, s, v;
  };
  const Row rows[] = {{"#ff0000", 0, 1, 1},
                      {"#00ff00", 120, 1, 1},
                      {"#0000ff", 240, 1, 1},
                      {"#ffffff", 0, 0, 1},
                      {"#000000", 0, 0, 0},
                      {"#0a0a0b", 240, 1.0 / 11, 11.0 / 255},
                      {"#8ca5cc", 216.5625, 0.3137, 0.8}};
  for (const Row& r : rows) {
    const auto hsv = hsvFromHex(r.hex);
    ASSERT_TRUE(hsv) << r.hex;
    EXPECT_NEAR(hsv->h, r.h, 0.01) << r.hex;
    EXPECT_NEAR(hsv->s, r.s, 0.001) << r.hex;
    EXPECT_NEAR(hsv->v, r.v, 0.001) << r.hex;
    EXPECT_EQ(hexFromHsv(*hsv), r.hex);
  }
  EXPECT_EQ(hsvFromHex("8ca5cc")->v, hsvFromHex("#8ca5cc")->v);
  for (const char* bad : {"", "#12", "#zz0000", "#1234567", "red"}) EXPECT_FALSE(hsvFromHex(bad));
  EXPECT_EQ(hexFromHsv({360, 1, 1}), "#ff0000");  // a full turn is red again
}

TEST(EnvTabTest, DrawingChangesNothingAndACardSetsItsPreset) {
  KitHarness harness;
  OmbrixViewerStore store;
  EnvTab tab(store);
  auto draw = [&] { tab.draw(); };
  const Environment before = *store.state().environment;
  for (int i = 0; i < 3; ++i) {
    harness.frame(draw);
    harness.clock.advance(16);
  }
  EXPECT_EQ(*store.state().environment, before);
  // The right card of the first row ("Studio"): below the padding, the title and its gap.
  const ImVec2 pad = ImGui::GetStyle().WindowPadding;
  harness.click(ImVec2(600, pad.y + 12 + 14 + 8 + 50), draw);
  EXPECT_EQ(store.state().environment->preset, "studio");
  EXPECT_DOUBLE_EQ(store.state().environment->exposure, 1.1);
}

}  // namespace
}  // namespace ombrix::ui::right
