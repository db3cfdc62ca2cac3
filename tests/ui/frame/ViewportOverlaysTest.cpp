// The viewport's interface: which overlay shows in which state, the toolbar's texts, the welcome
// screen's breakpoints, and the requests its controls send, through ImGui's input queue.
#include <gtest/gtest.h>

#include "ui/frame/ViewportOverlays.h"
#include "ui/frame/WelcomeScreen.h"
#include "ui/kit/Draw.h"
#include "ui/kit/KitHarness.h"

namespace ombrix::ui::frame {
namespace {

using kit::test::KitHarness;

TEST(ViewportOverlays, EachStateShowsItsOverlays) {
  struct Row {
    const char* state;
    ViewportFacts facts;
    OverlayVisibility shown;
  };
  const Row rows[] = {
      {"starting", {}, {}},
      {"ready", {.engineReady = true}, {.welcome = true}},
      {"dragging files",
       {.engineReady = true, .dragOver = true},
       {.welcome = true, .dragOverlay = true}},
      {"first load", {.engineReady = true, .loading = true}, {.loading = true}},
      {"loaded", {.engineReady = true, .hasModel = true}, {.toolbar = true, .badge = true}},
      {"loading another",
       {.engineReady = true, .hasModel = true, .loading = true},
       {.loading = true, .toolbar = true, .badge = true}},
      {"failed after a model",
       {.engineReady = true, .hasModel = true, .error = "Failed"},
       {.banner = true, .toolbar = true, .badge = true}},
      // The welcome screen comes back with the banner over it.
      {"failed first load",
       {.engineReady = true, .error = "Failed"},
       {.welcome = true, .banner = true}},
  };
  for (const Row& row : rows) EXPECT_EQ(overlayVisibility(row.facts), row.shown) << row.state;
}

TEST(ViewportOverlays, ToolbarTooltipsFollowTheState) {
  ToolbarState s;
  EXPECT_EQ(toolbarTooltip(ToolbarButton::Grid, s), "Grid (G) - ON");
  EXPECT_EQ(toolbarTooltip(ToolbarButton::Wireframe, s), "Wireframe (W)");
  s.autoRotate = true;
  EXPECT_EQ(toolbarTooltip(ToolbarButton::AutoRotate, s), "Auto-rotate (R) - ON");
  const std::pair<const char*, const char*> environments[] = {
      {"dark", "Environment: Dark (E)"},       {"studio", "Environment: Studio (E)"},
      {"outdoor", "Environment: Outdoor (E)"}, {"custom", "Environment: Custom (E)"},
      {"neon", "Environment: Dark (E)"},
  };
  for (const auto& [preset, text] : environments) {
    s.environment = preset;
    EXPECT_EQ(toolbarTooltip(ToolbarButton::Environment, s), text);
  }
  EXPECT_EQ(environmentIcon("outdoor"), "sunset");
  EXPECT_EQ(environmentIcon("neon"), "moon");
}

// Between two open side panels the 3D view can be narrower than the toolbar: it keeps what
// fits, the last buttons leaving first, and never covers the panels.
TEST(ViewportOverlays, ANarrowViewKeepsTheToolbarButtonsThatFit) {
  using B = ToolbarButton;
  const std::vector<B> all = {B::Open, B::None,        B::Grid, B::Wireframe, B::AutoRotate,
                              B::None, B::Environment, B::None, B::ResetView, B::Screenshot};
  const std::pair<float, std::vector<B>> rows[] = {
      {1000, all},
      {343, all},  // 327 px and 8 px either side
      {342,
       {B::Open, B::None, B::Grid, B::Wireframe, B::AutoRotate, B::None, B::Environment, B::None,
        B::ResetView}},
      {250, {B::Open, B::None, B::Grid, B::Wireframe, B::AutoRotate, B::None, B::Environment}},
      {192, {B::Open, B::None, B::Grid, B::Wireframe}},  // 800 px with both panels
      {40, {B::Open}},
  };
  for (const auto& [width, buttons] : rows)
    EXPECT_EQ(toolbarButtonsFitting(width), buttons) << width;
}

TEST(ViewportOverlays, WelcomeLayoutBreakpoints) {
  struct Row {
    float w, h;
    bool wide, tall, fromTop;
    int features;
  };
  const Row rows[] = {
      {479, 600, false, false, false, 2},
      {480, 581, true, false, false, 4},
      {800, 580, true, false, true, 4},
      {1280, 700, true, true, false, 4},
  };
  for (const Row& r : rows) {
    const WelcomeLayout l = welcomeLayout(r.w, r.h);
    EXPECT_EQ(l.wide, r.wide) << r.w << "x" << r.h;
    EXPECT_EQ(l.tall, r.tall) << r.w << "x" << r.h;
    EXPECT_EQ(l.fromTop, r.fromTop) << r.w << "x" << r.h;
    EXPECT_EQ(l.featureColumns, r.features) << r.w << "x" << r.h;
    EXPECT_EQ(l.blockGap, r.tall ? 32 : 24);
    EXPECT_EQ(l.titleSize, r.wide ? 40 : 32);
  }
}

// A failed first load shows the banner over the welcome screen: the column starts below the
// banner's band, whether it was centred or started at the top, so the logo stays in sight.
TEST(ViewportOverlays, TheWelcomeColumnStartsBelowTheErrorBanner) {
  struct Row {
    float w, h;  // the viewport: a window without a model, less the 38 px title bar
    float top;   // where the column starts without a banner
  };
  const Row rows[] = {{1280, 762, 57}, {800, 562, 32}, {1920, 1042, 197}};
  const float band = 16 + 44;  // the banner's top and height
  for (const Row& r : rows) {
    const WelcomeLayout l = welcomeLayout(r.w, r.h);
    EXPECT_EQ(welcomeColumnTop(l, r.h, 0), r.top) << r.w;
    const float below = welcomeColumnTop(l, r.h, band);
    EXPECT_GE(below, band + l.topPadding) << r.w;
    EXPECT_EQ(below, std::max(r.top, band + l.topPadding)) << r.w;
  }
}

TEST(ViewportOverlays, OnlyThePreferredBackendsPillIsGreen) {
  const PillLook fallback = backendPillLook(false);
  EXPECT_EQ(fallback.fill, kit::withAlpha(kit::color::kWhite, 0.03f));
  EXPECT_EQ(fallback.border, kit::color::kBorder);
  EXPECT_EQ(fallback.ink, kit::color::kTextMuted);
  EXPECT_FALSE(fallback.sparkles);
  const PillLook preferred = backendPillLook(true);
  EXPECT_EQ(preferred.fill, kit::withAlpha(kit::color::kSuccess, 0.08f));
  EXPECT_EQ(preferred.border, kit::withAlpha(kit::color::kSuccess, 0.3f));
  EXPECT_EQ(preferred.ink, kit::color::kSuccess);
  EXPECT_TRUE(preferred.sparkles);
}

class ViewportInterfaceTest : public ::testing::Test {
 protected:
  ViewportRequests draw(const ViewportInterfaceInput& in) {
    ViewportRequests out;
    harness.frame([&] {
      const ViewportRequests r = ui.draw(ImVec2(0, 0), ImVec2(800, 600), in);
      if (r.toolbar != ToolbarButton::None) out.toolbar = r.toolbar;
      out.browse |= r.browse;
      out.dismissError |= r.dismissError;
    });
    harness.clock.advance(16);
    return out;
  }
  // Lets the entrances finish.
  void settle(const ViewportInterfaceInput& in) {
    for (int i = 0; i < 60; ++i) draw(in);
  }
  ViewportRequests click(ImVec2 at, const ViewportInterfaceInput& in) {
    harness.pointer(at);
    draw(in);
    harness.button(true);
    ViewportRequests a = draw(in);
    harness.button(false);
    ViewportRequests b = draw(in);
    if (b.toolbar == ToolbarButton::None) b.toolbar = a.toolbar;
    b.browse |= a.browse;
    b.dismissError |= a.dismissError;
    return b;
  }

  KitHarness harness;
  ViewportInterface ui;
};

TEST_F(ViewportInterfaceTest, ToolbarButtonsAndTheBannerSendTheirRequests) {
  ViewportInterfaceInput in;
  in.facts = {.engineReady = true, .hasModel = true};
  settle(in);
  // The toolbar (327 wide, centred, 16 from the top): open first, then the grid after the divider.
  const float left = 400 - 327.0f / 2;
  EXPECT_EQ(click(ImVec2(left + 6 + 18, 16 + 6 + 18), in).toolbar, ToolbarButton::Open);
  EXPECT_EQ(click(ImVec2(left + 6 + 36 + 4 + 9 + 4 + 18, 40), in).toolbar, ToolbarButton::Grid);
  // Nothing answers a click beside the toolbar.
  const ViewportRequests beside = click(ImVec2(40, 300), in);
  EXPECT_EQ(beside.toolbar, ToolbarButton::None);

  // The banner sits under the toolbar (16 + 48 + 12 from the top); its close button is at its
  // right end.
  in.facts.error = "Failed to apply texture";
  settle(in);
  bool dismissed = false;
  for (float x = 400; x < 700 && !dismissed; x += 6)
    dismissed = click(ImVec2(x, 76 + 22), in).dismissError;
  EXPECT_TRUE(dismissed);
}

// A pointer resting on a toolbar button gets its tooltip even when nothing else makes the window
// draw (after a press that started a long 3D frame): the interface asks for the frame in which
// the delay runs out.
TEST_F(ViewportInterfaceTest, EveryToolbarButtonAsksForTheFrameItsTooltipNeeds) {
  ViewportInterfaceInput in;
  in.facts = {.engineReady = true, .hasModel = true};
  settle(in);
  EXPECT_FALSE(ui.nextFrameMs());
  const float left = 400 - 327.0f / 2;
  // The buttons' centres: 36 px buttons 4 apart, a 9 px divider after the first, fourth and
  // fifth.
  const float centres[] = {24, 77, 117, 157, 210, 263, 303};
  for (const float x : centres) {
    SCOPED_TRACE(x);
    harness.pointer(ImVec2(left + x, 16 + 6 + 18));
    const double entered = harness.clock.nowMs();
    draw(in);
    ASSERT_TRUE(ui.nextFrameMs());
    EXPECT_EQ(*ui.nextFrameMs(), entered + 400);
    // The frame the window draws then shows the tooltip above everything.
    harness.clock.advance(400 - 16);
    draw(in);
    EXPECT_GT(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
    for (int i = 0; i < 20; ++i) draw(in);
    EXPECT_FALSE(ui.nextFrameMs());
    harness.pointer(ImVec2(40, 300));
    draw(in);
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
  }
}

TEST_F(ViewportInterfaceTest, TheLoadingOverlayCoversAToolbarShownBeforeIt) {
  // The overlay's window first appears with an earlier load, the toolbar's only later.
  ViewportInterfaceInput in;
  in.facts = {.engineReady = true, .loading = true};
  settle(in);
  in.facts = {.engineReady = true, .hasModel = true};
  settle(in);
  in.facts.loading = true;
  settle(in);
  // The toolbar's Open button lies under the overlay, which takes the click.
  const float left = 400 - 327.0f / 2;
  EXPECT_EQ(click(ImVec2(left + 6 + 18, 16 + 6 + 18), in).toolbar, ToolbarButton::None);
  in.facts.loading = false;
  settle(in);
  EXPECT_EQ(click(ImVec2(left + 6 + 18, 16 + 6 + 18), in).toolbar, ToolbarButton::Open);
}

TEST_F(ViewportInterfaceTest, TheWelcomeDropZoneAsksForThePicker) {
  ViewportInterfaceInput in;
  in.facts = {.engineReady = true};
  settle(in);
  // 800 x 600: the column starts at the top; the drop zone lies under the header.
  bool asked = false;
  for (float y = 150; y < 500 && !asked; y += 20) asked = click(ImVec2(400, y), in).browse;
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace ombrix::ui::frame
