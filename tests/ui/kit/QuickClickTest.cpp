// Quick clicks on every kind of control: a press and its release that arrive together (a
// touchpad's tap) reach ImGui in two successive frames. The control must answer by the second,
// and the look it changes to must be reported as moving until it is final, so that a window
// that draws on demand keeps drawing until the answer is on screen however slow its frames.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "KitHarness.h"
#include "ui/kit/Widgets.h"

namespace ombrix::ui::kit {
namespace {

using test::KitHarness;

struct Rect {
  ImVec2 min, max;
  ImVec2 at(float fx, float fy) const {
    return ImVec2(min.x + (max.x - min.x) * fx, min.y + (max.y - min.y) * fy);
  }
};
Rect lastRect() {
  return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

// One control: `draw` draws it in its current state, notes where to click in `target` and
// counts its answers in `answers` (taking the answer as its new state, as a panel would).
struct Control {
  const char* name;
  std::function<void(Rect& target, int& answers)> draw;
  ImVec2 where{0.5f, 0.5f};  // in the target
};

// The state the controls show, shared by the rows below and reset for each.
struct Shown {
  bool on = false;
  double level = 0.25;
  std::string tab = "grid";
  std::string choice = "a";
  bool sectionOpen = true;
};

std::vector<Control> controls(Shown& s) {
  static const Tab tabs[] = {{"grid", "grid-3x3", "Grid"}, {"axes", "move-3d", "Axes"}};
  return {
      {"button",
       [&](Rect& r, int& n) {
         n += button("Capture", {.icon = "camera"});
         r = lastRect();
       }},
      {"ghost icon button",
       [&](Rect& r, int& n) {
         n += button(
             "##reset",
             {.variant = ButtonVariant::Ghost, .size = ButtonSize::IconSm, .icon = "rotate-ccw"});
         r = lastRect();
       }},
      {"action button",
       [&](Rect& r, int& n) {
         n += actionButton("Save Current View", "bookmark", ActionVariant::Primary);
         r = lastRect();
       }},
      {"toggle",
       [&](Rect& r, int& n) {
         if (toggleSwitch("normals", s.on)) {
           s.on = !s.on;
           ++n;
         }
         r = lastRect();
       }},
      {"checkbox",
       [&](Rect& r, int& n) {
         if (auto v = checkboxField("Transparent background", s.on)) {
           s.on = *v;
           ++n;
         }
         r = lastRect();
       },
       {0.1f, 0.5f}},
      {"slider click",
       [&](Rect& r, int& n) {
         if (auto v = labeledSlider("Exposure", "sun", s.level, 0, 1, 0.25)) {
           n += *v != s.level;
           s.level = *v;
         }
         r = lastRect();
       },
       {0.75f, 0.5f}},
      {"tab",
       [&](Rect& r, int& n) {
         if (auto t = tabStrip("view", tabs, s.tab)) {
           n += *t != s.tab;
           s.tab = std::string(*t);
         }
         r = lastRect();  // the last tab: "axes"
         beginTabContent("view", s.tab);
         endTabContent();
       }},
      {"section header",
       [&](Rect& r, int& n) {
         const bool open = beginCollapsibleSection("Mesh", "box", true);
         r = lastRect();
         n += open != s.sectionOpen;
         s.sectionOpen = open;
         endSection();
       }},
      {"panel header close",
       [&](Rect& r, int& n) {
         n += panelHeader("Inspector", "layers", {}, true).close;
         // The close button: 24 px square, 12 px in from the header's right end.
         const Rect header = lastRect();
         r = {ImVec2(header.max.x - 36, header.min.y), ImVec2(header.max.x - 12, header.max.y)};
       }},
  };
}

// Frames, at the display's rate or when the kit says the look settles if that is later, until
// the kit reports the look at rest; false when it never does (within 2 s).
bool settle(KitHarness& h, const std::function<void()>& draw) {
  for (int i = 0; i < 120; ++i) {
    const double at = h.kit().motion().settlesAtMs();
    if (at == 0) return true;
    EXPECT_GT(at, h.clock.nowMs()) << "a settle time that has passed asks for nothing";
    h.clock.advance(std::max(at - h.clock.nowMs(), 16.0));
    h.frame(draw);
  }
  return false;
}

TEST(QuickClick, EveryControlAnswersByTheReleaseFrameAndItsLookComesToRest) {
  Shown probe;
  const auto count = controls(probe).size();
  for (std::size_t i = 0; i < count; ++i) {
    KitHarness h;
    Shown shown;
    const Control c = controls(shown)[i];
    SCOPED_TRACE(c.name);
    Rect target;
    int answers = 0;
    auto draw = [&] { c.draw(target, answers); };
    h.frame(draw);
    // The pointer rests on the control, its hover look settled, as before a tap.
    h.pointer(target.at(c.where.x, c.where.y));
    h.frame(draw);
    ASSERT_TRUE(settle(h, draw));
    ASSERT_EQ(answers, 0);

    h.button(true);
    h.frame(draw);
    h.button(false);
    h.frame(draw);
    EXPECT_EQ(answers, 1) << "answered by the release's frame";
    // The frame after draws the answer; whatever eases from there says until when.
    h.frame(draw);
    EXPECT_TRUE(settle(h, draw)) << "the look never comes to rest";
    EXPECT_EQ(answers, 1);
  }
}

TEST(QuickClick, EasedLooksAskForFramesUntilTheyHaveRun) {
  KitHarness h;
  Shown s;
  Rect r;
  int answers = 0;
  auto draw = [&] { controls(s)[3].draw(r, answers); };  // the toggle: a spring knob
  h.frame(draw);
  h.pointer(r.at(0.5f, 0.5f));
  h.frame(draw);
  ASSERT_TRUE(settle(h, draw));
  h.button(true);
  h.frame(draw);
  h.button(false);
  h.frame(draw);
  ASSERT_TRUE(s.on);
  h.frame(draw);
  // A slow machine: the next frame comes much later, yet the knob still asks for one after it.
  EXPECT_GT(h.kit().motion().settlesAtMs(), h.clock.nowMs());
  h.clock.advance(16);
  h.frame(draw);
  EXPECT_GT(h.kit().motion().settlesAtMs(), h.clock.nowMs()) << "still moving 16 ms in";
  EXPECT_TRUE(settle(h, draw));
}

TEST(QuickClick, ADropDownOpensAndChoosesWithTwoTaps) {
  KitHarness h;
  const SelectOption options[] = {{"a", "Linear"}, {"b", "Filmic"}};
  std::string value = "a";
  int answers = 0;
  Rect field;
  auto draw = [&] {
    if (auto v = selectField("Tone mapping", value, options)) {
      value = *v;
      ++answers;
    }
    field = lastRect();
  };
  auto tap = [&](ImVec2 at) {
    h.pointer(at);
    h.frame(draw);
    h.button(true);
    h.frame(draw);
    h.button(false);
    h.frame(draw);
  };
  h.frame(draw);
  tap(field.at(0.5f, 0.5f));
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_EQ(g.OpenPopupStack.Size, 1) << "the first tap opens the list";
  h.frame(draw);  // the list is drawn
  // Its pop-in runs on the clock: frames must keep coming until the list is fully shown.
  const double opened = h.clock.nowMs();
  EXPECT_GE(h.kit().motion().settlesAtMs(), opened + duration::kPopInMs - 17);
  ASSERT_TRUE(settle(h, draw));
  const ImGuiWindow* list = g.OpenPopupStack.back().Window;
  ASSERT_NE(list, nullptr);
  tap(ImVec2(list->Rect().GetCenter().x, list->Rect().Min.y + list->Rect().GetHeight() * 0.75f));
  EXPECT_EQ(value, "b");
  EXPECT_EQ(answers, 1);
  h.frame(draw);
  EXPECT_EQ(g.OpenPopupStack.Size, 0) << "the list closes with the choice";
}

}  // namespace
}  // namespace ombrix::ui::kit
