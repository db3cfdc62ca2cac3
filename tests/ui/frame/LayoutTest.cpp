#include <gtest/gtest.h>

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

  // A narrow window: the panels keep their widths and the viewport gives way, to nothing.
  in.width = 500;
  r = arrange(in);
  EXPECT_EQ(r.left.w, 300);
  EXPECT_EQ(r.right.w, 300);
  EXPECT_EQ(r.viewport.w, 0);
  EXPECT_GE(r.right.x, r.leftSplitter.x + r.leftSplitter.w);

  // Hidden left panel: no splitter, the viewport starts at the window's edge.
  in.width = 1280;
  in.left = false;
  in.bottom = false;
  r = arrange(in);
  EXPECT_TRUE(r.leftSplitter.empty());
  EXPECT_EQ(r.viewport, (Rect{0, 66, 976, 734}));
}

}  // namespace
}  // namespace ombrix::ui::frame
