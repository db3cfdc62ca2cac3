#include <gtest/gtest.h>

#include <string>

#include "ui/frame/PanelLayout.h"

namespace ombrix::ui::frame {
namespace {

TEST(PanelLayoutTest, StoredWidthsAndSplitterMovementsAreClamped) {
  EXPECT_EQ(PanelWidths::fromStored(0, 0).left, 280);
  EXPECT_EQ(PanelWidths::fromStored(350, 0).left, 350);
  EXPECT_EQ(PanelWidths::fromStored(350, 0).right, 280);
  struct Case {
    int width;
    double movement;
    int left, right;
  };
  const Case cases[] = {
      {300, 50, 350, 250},   {300, 150, 400, 200}, {400, 10, 400, 390},  {200, -10, 200, 210},
      {300, -150, 200, 400}, {300, 0.4, 300, 300}, {399, 0.6, 400, 398},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelWidths::leftAfter(c.width, c.movement), c.left) << c.width << " " << c.movement;
    EXPECT_EQ(PanelWidths::rightAfter(c.width, c.movement), c.right)
        << c.width << " " << c.movement;
  }
  // Movements apply one by one: past the limit and back narrows at once.
  int w = 380;
  for (double m : {40.0, 40.0, -30.0}) w = PanelWidths::leftAfter(w, m);
  EXPECT_EQ(w, 370);
}

TEST(PanelLayoutTest, RegionsFollowTheFlagsAndSidePanelsKeepTheirWidth) {
  LayoutInput in{.width = 1280, .height = 800};
  in.widths = {300, 300};
  // No model: title bar and viewport only.
  LayoutRects r = arrange(in);
  EXPECT_EQ(r.titleBar, (Rect{0, 0, 1280, 38}));
  EXPECT_EQ(r.viewport, (Rect{0, 38, 1280, 762}));
  EXPECT_TRUE(r.menuBar.empty());
  EXPECT_TRUE(r.left.empty());

  in.menuBar = in.left = in.right = in.bottom = true;
  in.bottomHeight = 56;
  r = arrange(in);
  EXPECT_EQ(r.menuBar, (Rect{0, 38, 1280, 28}));
  EXPECT_EQ(r.left, (Rect{0, 66, 300, 734}));
  EXPECT_EQ(r.leftSplitter, (Rect{300, 66, 4, 734}));
  EXPECT_EQ(r.right, (Rect{980, 66, 300, 734}));
  EXPECT_EQ(r.rightSplitter, (Rect{976, 66, 4, 734}));
  EXPECT_EQ(r.viewport, (Rect{304, 66, 672, 678}));
  EXPECT_EQ(r.bottom, (Rect{304, 744, 672, 56}));
  EXPECT_EQ(grabZone(r.leftSplitter), (Rect{296, 66, 12, 734}));

  // A narrow window: the panels give way (here the right one folds) so the view keeps half.
  in.width = 500;
  r = arrange(in);
  EXPECT_TRUE(r.rightFolded);
  EXPECT_TRUE(r.right.empty());
  EXPECT_TRUE(r.rightSplitter.empty());
  EXPECT_EQ(r.left, (Rect{0, 66, 246, 734}));
  EXPECT_EQ(r.viewport.x, 250);
  EXPECT_EQ(r.viewport.w, 250);
  EXPECT_EQ(r.bottom.w, 250);

  // Hidden left panel: no splitter, the viewport starts at the window's edge.
  in.width = 1280;
  in.left = false;
  in.bottom = false;
  r = arrange(in);
  EXPECT_TRUE(r.leftSplitter.empty());
  EXPECT_EQ(r.viewport, (Rect{0, 66, 976, 734}));
}

TEST(PanelLayoutTest, SidePanelsGiveWayOnNarrowWindowsWithoutChangingTheUsersWidths) {
  enum Shown { Both, LeftOnly, RightOnly };
  struct Case {
    float window;
    Shown shown;
    PanelWidths stored;
    bool keepLeft, keepRight;
    float left, right;  // drawn widths, 0: not drawn
    bool leftFolded, rightFolded;
  };
  const PanelWidths normal{300, 300}, wide{400, 400}, uneven{400, 200};
  const Case cases[] = {
      // Wide enough: the user's widths.
      {1920, Both, normal, false, false, 300, 300, false, false},
      {1280, Both, normal, false, false, 300, 300, false, false},
      {1920, Both, wide, false, false, 400, 400, false, false},
      {1280, Both, uneven, false, false, 400, 200, false, false},
      // Squeezed in proportion so that the view keeps half the window.
      {1024, Both, normal, false, false, 252, 252, false, false},
      {1280, Both, wide, false, false, 316, 316, false, false},
      {1024, Both, wide, false, false, 252, 252, false, false},
      // A panel stops at 200 and the other gives the rest.
      {1024, Both, uneven, false, false, 304, 200, false, false},
      // Both at 200 would leave less than half: the right one folds, the left one widens again.
      {800, Both, normal, false, false, 300, 0, false, true},
      {800, Both, wide, false, false, 396, 0, false, true},
      {800, LeftOnly, normal, false, false, 300, 0, false, false},
      {800, RightOnly, normal, false, false, 0, 300, false, false},
      {1024, RightOnly, wide, false, false, 0, 400, false, false},
      // The right panel brought back: the left folds in its place; both brought back share.
      {800, Both, normal, false, true, 0, 300, true, false},
      {800, Both, normal, true, true, 200, 200, false, false},
      {1024, Both, normal, false, true, 252, 252, false, false},
      // A window of 400 logical pixels (800 at twice the scale): both fold.
      {400, Both, normal, false, false, 0, 0, true, true},
      {400, Both, normal, false, true, 0, 200, true, false},
  };
  for (const Case& c : cases) {
    LayoutInput in{.width = c.window, .height = 600, .menuBar = true, .bottom = true};
    in.left = c.shown != RightOnly;
    in.right = c.shown != LeftOnly;
    in.bottomHeight = 56;
    in.widths = c.stored;
    in.keepLeft = c.keepLeft;
    in.keepRight = c.keepRight;
    const LayoutRects r = arrange(in);
    const std::string at = std::to_string(static_cast<int>(c.window)) + " shown " +
                           std::to_string(c.shown) + " stored " + std::to_string(c.stored.left) +
                           "/" + std::to_string(c.stored.right) + " keep " +
                           std::to_string(c.keepLeft) + std::to_string(c.keepRight);
    EXPECT_EQ(r.left.w, c.left) << at;
    EXPECT_EQ(r.right.w, c.right) << at;
    EXPECT_EQ(r.leftFolded, c.leftFolded) << at;
    EXPECT_EQ(r.rightFolded, c.rightFolded) << at;
    EXPECT_EQ(r.leftSplitter.empty(), c.left == 0) << at;
    EXPECT_EQ(r.rightSplitter.empty(), c.right == 0) << at;
    // The row is whole: panels, splitters and view side by side across the window.
    const float splitters = (c.left > 0 ? kSplitterWidth : 0) + (c.right > 0 ? kSplitterWidth : 0);
    EXPECT_EQ(r.viewport.w, std::max(0.f, c.window - c.left - c.right - splitters)) << at;
    EXPECT_EQ(r.viewport.x, c.left > 0 ? c.left + kSplitterWidth : 0) << at;
    if (c.right > 0) {
      EXPECT_EQ(r.right.x + r.right.w, c.window) << at;
    }
    EXPECT_EQ(r.bottom.w, r.viewport.w) << at;
    // Unless the user insisted on both panels, the view keeps half the window.
    if (!(c.keepLeft && c.keepRight) && c.window >= 800) {
      EXPECT_GE(r.viewport.w, c.window / 2) << at;
    }
  }
}

}  // namespace
}  // namespace ombrix::ui::frame
