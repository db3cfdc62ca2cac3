// The player bar through ImGui's input, with the store, the animation controller and stand-in
// groups behind it: what each control does to the player state and to the clip's group.
#include "ui/timeline/AnimationTimeline.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/FakeAnimationGroup.h"
#include "ui/kit/KitHarness.h"
#include "viewer/AnimationController.h"

namespace ombrix::ui::timeline {
namespace {

using kit::test::centre;
using kit::test::KitHarness;
using Calls = std::vector<std::string>;

AnimationClip clip(std::shared_ptr<FakeAnimationGroup> group, double total, double correction = 1) {
  AnimationClip c;
  c.group = std::move(group);
  c.actualStart = 0;
  c.actualEnd = total * correction;
  c.totalFrames = total;
  c.speedRatio = c.timingCorrectionRatio = correction;
  c.group->setSpeedRatio(correction);
  return c;
}

class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() { ImGui::GetIO().DisplaySize = ImVec2(800, 600); }

  void load(std::vector<AnimationClip> clips) { store.setAnimations(std::move(clips)); }
  void frame() {
    harness.frame([&] { bar.draw(ImRect(0, 600 - bar.height(), barWidth, 600), windowWidth); });
    harness.clock.advance(16);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void click(ImVec2 at) {
    harness.pointer(at);
    frame();
    harness.click(at, [&] { bar.draw(ImRect(0, 600 - bar.height(), barWidth, 600), windowWidth); });
  }
  const AnimationTimeline::Parts& parts() const { return bar.parts(); }
  const AnimationPlayerState& player() const { return *store.state().playerState; }

  KitHarness harness;
  OmbrixViewerStore store;
  AnimationController controller{store};
  TimelineModel model{store};
  AnimationTimeline bar{store, model};
  float windowWidth = 800;
  float barWidth = 800;
  std::shared_ptr<FakeAnimationGroup> walk = std::make_shared<FakeAnimationGroup>("Walk");
  std::shared_ptr<FakeAnimationGroup> run = std::make_shared<FakeAnimationGroup>("Run");
};

TEST_F(TimelineTest, NoClipNoBarAndTheTwoForms) {
  EXPECT_EQ(bar.height(), 0);
  load({clip(walk, 120)});
  EXPECT_EQ(bar.height(), 56);
  frame();
  click(centre(parts().minimize.Min, parts().minimize.Max));
  EXPECT_TRUE(store.state().ui->bottomPanelMinimized);
  EXPECT_EQ(bar.height(), 36);
  frame();
  click(centre(parts().minimize.Min, parts().minimize.Max));  // now "Expand Player"
  EXPECT_FALSE(store.state().ui->bottomPanelMinimized);
  store.selectAnimation(3);  // outside the list
  EXPECT_EQ(bar.height(), 0);
}

TEST_F(TimelineTest, ClipMenuChoosesAndPlaysAndPopUpsCloseEachOther) {
  load({clip(walk, 120), clip(run, 96, 1.25)});
  store.setSpeed(2);
  frame();
  click(centre(parts().selector.Min, parts().selector.Max));
  ASSERT_TRUE(bar.clipMenuOpen());
  frames(15);  // its entrance is over
  // The menu stands 8 px above the selector, its left edge on the selector's.
  EXPECT_EQ(parts().clipMenu.Max.y, parts().selector.Min.y - 8);
  EXPECT_EQ(parts().clipMenu.Min.x, parts().selector.Min.x);

  // A press on the speed button closes the clip menu and opens the speed menu.
  click(centre(parts().speed.Min, parts().speed.Max));
  EXPECT_FALSE(bar.clipMenuOpen());
  EXPECT_TRUE(bar.speedMenuOpen());
  // Elsewhere in the window: closed.
  click(ImVec2(400, 100));
  EXPECT_FALSE(bar.speedMenuOpen());

  click(centre(parts().selector.Min, parts().selector.Max));
  frames(15);  // the menu's entrance is over
  const ImRect menu = parts().clipMenu;
  click(ImVec2(menu.GetCenter().x, menu.Max.y - 6 - 22));  // the second (last) row
  EXPECT_FALSE(bar.clipMenuOpen());
  EXPECT_EQ(player().selectedIndex, 1);
  EXPECT_TRUE(player().isPlaying);
  EXPECT_EQ(walk->calls, (Calls{"stop", "reset"}));
  EXPECT_EQ(run->calls, Calls{"play(loop)"});
  EXPECT_DOUBLE_EQ(run->speedRatio(), 2.5);  // the player's 2x on top of the correction

  // Choosing it again starts it over from its first frame.
  run->goToFrame(50);
  run->calls.clear();
  click(centre(parts().selector.Min, parts().selector.Max));
  frames(15);
  click(ImVec2(parts().clipMenu.GetCenter().x, parts().clipMenu.Max.y - 6 - 22));
  EXPECT_EQ(run->calls, (Calls{"pause", "goToFrame(0.000000)", "play(loop)"}));
  EXPECT_EQ(run->currentFrame(), 0);
}

TEST_F(TimelineTest, SpeedMenuSetsThePlayersSpeed) {
  load({clip(walk, 120)});
  frame();
  click(centre(parts().speed.Min, parts().speed.Max));
  frames(15);
  // Seven choices from 0.25x to 2x: the last one is 2x, at the menu's right end.
  const ImRect menu = parts().speedMenu;
  EXPECT_EQ(menu.Max.x, parts().speed.Max.x);
  click(ImVec2(menu.Max.x - 6 - 19, menu.GetCenter().y));
  EXPECT_EQ(player().speed, 2);
  EXPECT_EQ(walk->speedRatio(), 2);
  EXPECT_FALSE(bar.speedMenuOpen());
}

TEST_F(TimelineTest, OneClipOpensNoMenu) {
  load({clip(walk, 120)});
  frame();
  click(centre(parts().selector.Min, parts().selector.Max));
  EXPECT_FALSE(bar.clipMenuOpen());
}

TEST_F(TimelineTest, TrackSeeksAndScrubsAStillClip) {
  load({clip(walk, 120)});
  frame();
  const ImRect track = parts().track;
  click(ImVec2(track.Max.x - 1, track.GetCenter().y));  // the last pixel
  EXPECT_EQ(model.displayedFrame(), 120);
  EXPECT_EQ(walk->calls, (Calls{"play(loop)", "pause", "goToFrame(120.000000)"}));
  EXPECT_FALSE(player().isPlaying);

  // Scrubbing: the press does not seek, moves do, and so does the release.
  walk->calls.clear();
  harness.pointer(ImVec2(track.Min.x + track.GetWidth() / 4, track.GetCenter().y));
  frame();
  harness.button(true);
  frame();
  EXPECT_TRUE(bar.dragging());
  EXPECT_TRUE(walk->calls.empty());
  harness.pointer(ImVec2(track.Min.x + track.GetWidth() / 2, track.GetCenter().y));
  frame();
  EXPECT_EQ(model.displayedFrame(), 60);
  harness.button(false);
  frame();
  EXPECT_FALSE(bar.dragging());
  EXPECT_EQ(walk->calls, (Calls{"goToFrame(60.000000)", "goToFrame(60.000000)"}));

  // Stepping goes from the shown frame and stays on the clip.
  click(centre(parts().next.Min, parts().next.Max));
  EXPECT_EQ(model.displayedFrame(), 61);
  click(ImVec2(track.Min.x, track.GetCenter().y));
  click(centre(parts().previous.Min, parts().previous.Max));
  EXPECT_EQ(model.displayedFrame(), 0);
  EXPECT_EQ(walk->currentFrame(), 0);
}

TEST_F(TimelineTest, PlayLoopModeAndItsLabel) {
  load({clip(walk, 120)});
  frame();
  click(centre(parts().play.Min, parts().play.Max));
  EXPECT_TRUE(player().isPlaying);
  EXPECT_EQ(walk->calls, Calls{"play(loop)"});
  click(centre(parts().play.Min, parts().play.Max));
  EXPECT_FALSE(player().isPlaying);
  EXPECT_FALSE(walk->isPlaying());

  for (const char* expected : {"pingpong", "once", "loop"}) {
    click(centre(parts().loop.Min, parts().loop.Max));
    EXPECT_EQ(player().loopMode, expected);
  }
  // A click leaves no focus on the bar, so Space stays the window's Play/Pause and does not
  // press the clicked button again; Tab still reaches the buttons.
  EXPECT_EQ(harness.kit().focusedId(), 0u);
  harness.key(ImGuiKey_Tab, [&] { bar.draw(ImRect(0, 600 - 56, barWidth, 600), windowWidth); });
  frame();
  EXPECT_NE(harness.kit().focusedId(), 0u);
  // The label goes below 640 px of window width.
  const float wide = parts().loop.GetWidth();
  windowWidth = 639;
  frame();
  EXPECT_EQ(parts().loop.GetWidth(), 36);
  EXPECT_GT(wide, 36);
}

TEST_F(TimelineTest, ShownFrameFollowsTheGroupAndStartsOverWithNewClips) {
  load({clip(walk, 120)});
  frame();
  click(centre(parts().play.Min, parts().play.Max));
  walk->goToFrame(42);  // the engine played on
  frame();
  EXPECT_EQ(model.displayedFrame(), 42);
  // Stepping while it plays goes from the frame shown.
  click(centre(parts().next.Min, parts().next.Max));
  EXPECT_EQ(model.displayedFrame(), 43);

  // Another model: its clip's start, whatever the last one showed.
  auto other = std::make_shared<FakeAnimationGroup>("Other");
  AnimationClip late = clip(other, 30);
  late.actualStart = 12;
  late.actualEnd = 42;
  load({late});
  EXPECT_EQ(model.displayedFrame(), 12);
}

// Between two open side panels the bar can be far narrower than its parts: it leaves parts out,
// the least needed first, and what it shows lies whole inside the bar without overlapping.
TEST_F(TimelineTest, NarrowBarsLeavePartsOutInsteadOfCuttingThem) {
  auto long_ = std::make_shared<FakeAnimationGroup>("Survey_of_the_whole_scene_at_dusk");
  load({clip(long_, 7200), clip(run, 96)});
  windowWidth = 1280;
  using Rect = ImRect AnimationTimeline::Parts::*;
  const std::vector<std::pair<const char*, Rect>> named = {
      {"minimize", &AnimationTimeline::Parts::minimize},
      {"selector", &AnimationTimeline::Parts::selector},
      {"previous", &AnimationTimeline::Parts::previous},
      {"play", &AnimationTimeline::Parts::play},
      {"next", &AnimationTimeline::Parts::next},
      {"elapsed", &AnimationTimeline::Parts::elapsed},
      {"track", &AnimationTimeline::Parts::track},
      {"total", &AnimationTimeline::Parts::total},
      {"loop", &AnimationTimeline::Parts::loop},
      {"speed", &AnimationTimeline::Parts::speed}};
  for (const bool minimized : {false, true}) {
    store.setBottomPanelMinimized(minimized);
    std::set<std::string> wider;
    for (const float width : {1000.f, 672.f, 560.f, 480.f, 400.f, 320.f, 260.f, 192.f}) {
      SCOPED_TRACE(std::string(minimized ? "minimized, " : "full, ") + std::to_string(width));
      barWidth = width;
      frames(2);
      std::set<std::string> shown;
      std::vector<ImRect> rects;
      for (const auto& [name, rect] : named) {
        const ImRect r = parts().*rect;
        if (r.GetWidth() <= 0 || (name == std::string("total") && minimized)) continue;
        shown.insert(name);
        EXPECT_GE(r.Min.x, 0) << name;
        EXPECT_LE(r.Max.x, width) << name;
        for (const ImRect& other : rects)
          EXPECT_FALSE(r.Overlaps(other)) << name << " overlaps another part";
        rects.push_back(r);
      }
      for (const char* always : {"minimize", "play", "track"}) EXPECT_TRUE(shown.count(always));
      // Only the very narrowest bars, with nothing left to give, have a shorter track.
      if (width >= 400) {
        EXPECT_GE(parts().track.GetWidth(), AnimationTimeline::kMinTrackWidth);
      }
      // Whatever the full bar left of the clip menu, the loop mode and the speed is in reach.
      const bool leftOut = parts().selector.GetWidth() <= 0 || parts().loop.GetWidth() <= 0 ||
                           parts().speed.GetWidth() <= 0;
      EXPECT_EQ(parts().overflow.GetWidth() > 0, !minimized && leftOut);
      for (const ImRect& r : rects) {
        EXPECT_FALSE(parts().overflow.Overlaps(r));
      }
      // A part left out at one width stays out at every narrower one.
      for (const std::string& name : shown) {
        if (!wider.empty()) {
          EXPECT_TRUE(wider.count(name)) << name;
        }
      }
      wider = shown;
      const std::size_t all = minimized ? 4u : named.size();
      if (width == 1000) {
        EXPECT_EQ(shown.size(), all);
      }
    }
  }
}

// Between the side panels of a 1280 px window the bar is 672 px: the track keeps a width a
// pointer can aim at, and the parts that gave way are in the overflow menu, which acts as they do.
TEST_F(TimelineTest, PartsLeftOutStayInReachThroughTheOverflowMenu) {
  load({clip(walk, 120), clip(run, 96)});
  windowWidth = 1280;
  barWidth = 672;
  frames(2);
  EXPECT_GE(parts().track.GetWidth(), AnimationTimeline::kMinTrackWidth);
  for (const ImRect* kept :
       {&parts().selector, &parts().previous, &parts().next, &parts().elapsed, &parts().total})
    EXPECT_GT(kept->GetWidth(), 0);
  EXPECT_EQ(parts().speed.GetWidth(), 0);
  EXPECT_EQ(parts().loop.GetWidth(), 0);
  ASSERT_GT(parts().overflow.GetWidth(), 0);
  EXPECT_LE(parts().overflow.Max.x, 672 - 16);  // inside the bar's side padding

  click(centre(parts().overflow.Min, parts().overflow.Max));
  ASSERT_TRUE(bar.overflowMenuOpen());
  frames(20);                                     // its entrance
  EXPECT_EQ(parts().overflowClip.GetWidth(), 0);  // the selector shows: no row for it
  ASSERT_GT(parts().overflowLoop.GetWidth(), 0);
  ASSERT_GT(parts().overflowSpeed.GetWidth(), 0);
  // Above the button, its right edge on the button's.
  EXPECT_LE(parts().overflowMenu.Max.y, parts().overflow.Min.y - 8 + 0.5f);
  EXPECT_EQ(parts().overflowMenu.Max.x, parts().overflow.Max.x);
  // The loop row cycles the mode and leaves the menu open to show it.
  click(centre(parts().overflowLoop.Min, parts().overflowLoop.Max));
  EXPECT_EQ(player().loopMode, "pingpong");
  EXPECT_TRUE(bar.overflowMenuOpen());
  // The speed row opens the speed menu over the overflow button.
  click(centre(parts().overflowSpeed.Min, parts().overflowSpeed.Max));
  EXPECT_FALSE(bar.overflowMenuOpen());
  ASSERT_TRUE(bar.speedMenuOpen());
  frames(20);
  EXPECT_EQ(parts().speedMenu.Max.x, parts().overflow.Max.x);
  // The last choice is 2x.
  click(ImVec2(parts().speedMenu.Max.x - 6 - 19, parts().speedMenu.GetCenter().y));
  EXPECT_EQ(player().speed, 2);
  EXPECT_FALSE(bar.speedMenuOpen());

  // Narrower still (a 1024 px window), the clip selector gives way too: its row opens the
  // clip menu, kept inside the window.
  barWidth = 512;
  frames(2);
  EXPECT_EQ(parts().selector.GetWidth(), 0);
  EXPECT_GE(parts().track.GetWidth(), AnimationTimeline::kMinTrackWidth);
  click(centre(parts().overflow.Min, parts().overflow.Max));
  frames(20);
  ASSERT_GT(parts().overflowClip.GetWidth(), 0);
  click(centre(parts().overflowClip.Min, parts().overflowClip.Max));
  ASSERT_TRUE(bar.clipMenuOpen());
  frames(20);
  EXPECT_GE(parts().clipMenu.Min.x, 0);
  EXPECT_LE(parts().clipMenu.Max.x, parts().overflow.Max.x + 0.5f);
  // The second row (6 px padding, 44 px rows 2 apart).
  click(ImVec2(parts().clipMenu.GetCenter().x, parts().clipMenu.Min.y + 6 + 44 + 2 + 22));
  EXPECT_EQ(player().selectedIndex, 1);
  EXPECT_FALSE(bar.clipMenuOpen());
  // A press outside closes the overflow menu.
  click(centre(parts().overflow.Min, parts().overflow.Max));
  ASSERT_TRUE(bar.overflowMenuOpen());
  click(centre(parts().play.Min, parts().play.Max));
  EXPECT_FALSE(bar.overflowMenuOpen());
}

}  // namespace
}  // namespace ombrix::ui::timeline
