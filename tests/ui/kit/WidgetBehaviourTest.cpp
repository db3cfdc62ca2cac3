// The kit's widgets driven through ImGui's input, with a manual clock and no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KitHarness.h"
#include "ui/kit/Widgets.h"

namespace ombrix::ui::kit {
namespace {

using test::centre;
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

TEST(FitText, KeepsWholeCharactersBeforeTheEllipsis) {
  KitHarness h;
  h.frame([] {
    ImFont* font = ImGui::GetFont();
    const std::string name = "\u00c4pfel und Birnen \u03a9mega";
    EXPECT_EQ(fitText(font, name, 1000), name);
    for (float width : {0.f, 12.f, 30.f, 60.f}) {
      const std::string cut = fitText(font, name, width);
      ASSERT_TRUE(cut.ends_with("\u2026")) << cut;
      const std::string kept = cut.substr(0, cut.size() - 3);
      EXPECT_TRUE(name.starts_with(kept)) << cut;
      EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xc0, 0x80) << "cut inside " << cut;
      if (!kept.empty()) {
        EXPECT_LE(measure(font, cut).x, width);
      }
    }
  });
}

TEST(Tooltip, ShowsAfterTheDelayAndGoesAtOnce) {
  KitHarness h;
  Rect r;
  bool drawn = true, shown = false;
  auto draw = [&] {
    shown = false;
    if (!drawn) return;
    button("Open");
    r = lastRect();
    shown = tooltip("Open a model");
  };
  h.frame(draw);
  EXPECT_FALSE(h.kit().wakeMs());
  h.pointer(centre(r.min, r.max));
  const double entered = h.clock.nowMs();
  h.frame(draw);  // the pointer enters: the timer starts
  EXPECT_FALSE(shown);
  // The window is asked for a frame when the delay runs out, whatever else it has to draw.
  EXPECT_EQ(h.kit().wakeMs(), entered + 400);
  h.clock.advance(399);
  h.frame(draw);
  EXPECT_FALSE(shown) << "before the delay";
  EXPECT_EQ(h.kit().wakeMs(), entered + 400);
  h.clock.advance(1);
  h.frame(draw);
  EXPECT_TRUE(shown) << "at 400 ms";
  // Then frames at once while it fades in, and none once it is in.
  EXPECT_EQ(h.kit().wakeMs(), h.clock.nowMs());
  h.clock.advance(200);
  h.frame(draw);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(h.kit().wakeMs());
  h.pointer(ImVec2(700, 500));
  h.frame(draw);
  EXPECT_FALSE(shown) << "the pointer left: gone at once";
  EXPECT_FALSE(h.kit().wakeMs());

  // Leaving within the delay cancels: coming back starts a new wait.
  h.pointer(centre(r.min, r.max));
  h.frame(draw);
  h.clock.advance(300);
  h.frame(draw);
  h.pointer(ImVec2(700, 500));
  h.frame(draw);
  h.pointer(centre(r.min, r.max));
  h.frame(draw);
  h.clock.advance(300);
  h.frame(draw);
  EXPECT_FALSE(shown) << "the earlier 300 ms do not count";

  // The control goes away while the timer runs: the timer goes with it.
  drawn = false;
  h.frame(draw);
  drawn = true;
  h.clock.advance(150);
  h.frame(draw);
  EXPECT_FALSE(shown);
  h.clock.advance(399);
  h.frame(draw);
  EXPECT_FALSE(shown);
  h.clock.advance(1);
  h.frame(draw);
  EXPECT_TRUE(shown);
}

TEST(TabStrip, SwitchingDestroysTheOldContentAndRecreatesItFresh) {
  KitHarness h;
  const Tab tabs[] = {{"tree", "list-tree", "Tree"},
                      {"props", "settings-2", "Props"},
                      {"stats", "chart-column", "Stats"}};
  std::string active = "tree";
  std::vector<std::string> reported;
  Rect strip, header;
  bool sectionOpen = false;
  auto draw = [&] {
    if (auto chosen = tabStrip("inspector", tabs, active)) {
      reported.emplace_back(*chosen);
      active = *chosen;
    }
    strip = lastRect();
    beginTabContent("inspector", active);
    if (active == "tree") {
      sectionOpen = beginCollapsibleSection("Transform", "move-3d");
      header = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
      endSection();
    }
    endTabContent();
  };
  const auto tabAt = [&](int i) { return ImVec2(strip.min.x + 800.0f * (i + 0.5f) / 3, 18); };
  h.frame(draw);
  ASSERT_TRUE(sectionOpen);
  h.click(ImVec2(40, 50), draw);
  h.frame(draw);
  ASSERT_FALSE(sectionOpen) << "the header closes its section";
  h.frame(draw);
  EXPECT_FALSE(sectionOpen) << "and the section keeps that while it exists";

  h.click(tabAt(1), draw);
  EXPECT_EQ(active, "props");
  h.click(tabAt(0), draw);
  EXPECT_EQ(active, "tree");
  h.frame(draw);
  EXPECT_TRUE(sectionOpen) << "the tree tab's content was made anew";

  // Ctrl+click does not activate; the focus it leaves lets Space and Enter do it.
  reported.clear();
  ImGui::GetIO().KeyCtrl = true;
  h.click(tabAt(2), draw);
  ImGui::GetIO().KeyCtrl = false;
  EXPECT_TRUE(reported.empty());
  h.key(ImGuiKey_Space, draw);
  EXPECT_EQ(active, "stats");
  h.click(tabAt(1), draw);
  ImGui::GetIO().KeyCtrl = true;
  h.click(tabAt(0), draw);
  ImGui::GetIO().KeyCtrl = false;
  h.key(ImGuiKey_Enter, draw);
  EXPECT_EQ(active, "tree");

  // The arrows move the focus from tab to tab, wrapping, and activate.
  reported.clear();
  h.key(ImGuiKey_LeftArrow, draw);
  h.key(ImGuiKey_RightArrow, draw);
  h.key(ImGuiKey_RightArrow, draw);
  h.key(ImGuiKey_RightArrow, draw);
  h.key(ImGuiKey_RightArrow, draw);
  EXPECT_EQ(reported, (std::vector<std::string>{"stats", "tree", "props", "stats", "tree"}));
}

// The strip is one stop of the Tab order, its active tab: Tab passes from it into the content
// (never onto the next tab, which would throw the content away); the arrows move between tabs
// and activate them.
TEST(TabStrip, TabStopsAtTheActiveTabAndArrowsActivate) {
  KitHarness h;
  const Tab tabs[] = {{"a", "", "A"}, {"b", "", "B"}, {"c", "", "C"}};
  std::string active = "b";
  bool afterPressed = false;
  auto draw = [&] {
    button("Before");
    if (auto chosen = tabStrip("strip", tabs, active)) active = *chosen;
    afterPressed |= button("Content");
  };
  h.frame(draw);
  h.key(ImGuiKey_Tab, draw);  // the button
  h.key(ImGuiKey_Tab, draw);  // the strip: its active tab
  EXPECT_EQ(active, "b");
  EXPECT_TRUE(h.kit().focusVisible());
  h.key(ImGuiKey_Tab, draw);  // into the content
  EXPECT_EQ(active, "b");
  h.key(ImGuiKey_Space, draw);
  EXPECT_TRUE(afterPressed);
  h.key(ImGuiKey_Tab, draw, true);  // Shift+Tab: back to the active tab
  h.key(ImGuiKey_LeftArrow, draw);
  EXPECT_EQ(active, "a");
  h.key(ImGuiKey_Tab, draw);  // from the newly active tab into the content again
  EXPECT_EQ(active, "a");
  afterPressed = false;
  h.key(ImGuiKey_Space, draw);
  EXPECT_TRUE(afterPressed);
}

TEST(CollapsibleSection, OpenStateIsLocalAndStartsOverWhenRecreated) {
  KitHarness h;
  bool drawn = true, open = false, otherOpen = false;
  Rect header;
  auto draw = [&] {
    if (!drawn) return;
    open = beginCollapsibleSection("Mesh", "box", true);
    header = lastRect();
    if (open) valueRow("Vertices", std::int64_t{3});
    endSection();
    otherOpen = beginStatSection("Textures", false);
    endSection();
  };
  h.frame(draw);
  EXPECT_TRUE(open);
  EXPECT_FALSE(otherOpen);
  h.click(centre(header.min, header.max), draw);
  h.frame(draw);
  EXPECT_FALSE(open);
  drawn = false;
  h.frame(draw);
  drawn = true;
  h.frame(draw);
  EXPECT_TRUE(open) << "created again from its starting value";
  EXPECT_FALSE(otherOpen);
}

TEST(LabeledSlider, PointerSetsTheValueRoundedToTheStepAndWithinBounds) {
  KitHarness h;
  std::optional<double> reported;
  double min = 0, max = 1, step = 0.25, value = 0.5;
  Rect track;
  auto draw = [&] {
    if (auto v = labeledSlider("Exposure", "sun", value, min, max, step)) reported = v;
    track = lastRect();
  };
  h.frame(draw);
  const struct {
    float fraction;
    double expected;
  } cases[] = {{0.3f, 0.25}, {0.4f, 0.5}, {0.9f, 1.0}, {0.02f, 0.0}, {1.6f, 1.0}, {-0.4f, 0.0}};
  for (const auto& c : cases) {
    value = c.expected == 0.5 ? 0.75 : 0.5;
    reported.reset();
    // Press inside the track, then drag to the place (beyond the ends too).
    h.pointer(track.at(0.5f, 0.5f));
    h.button(true);
    h.frame(draw);
    h.pointer(track.at(c.fraction, 0.5f));
    h.frame(draw);
    h.button(false);
    h.frame(draw);
    ASSERT_TRUE(reported) << c.fraction;
    EXPECT_DOUBLE_EQ(*reported, c.expected) << c.fraction;
  }
  // Clicking reports a real number on the step grid counted from the minimum.
  min = 0.1, max = 2, step = 0.1, value = 1;
  reported.reset();
  h.click(track.at(0.26f, 0.5f), draw);
  ASSERT_TRUE(reported);
  EXPECT_NEAR(*reported, 0.6, 1e-9);
}

TEST(LabeledSlider, SnapsToTheStep) {
  const struct {
    double value, min, max, step, expected;
  } cases[] = {{0.37, 0, 1, 0.05, 0.35}, {0.375, 0, 1, 0.25, 0.5}, {5, 0, 1, 0.05, 1},
               {-3, -2, 2, 0.5, -2},     {1.26, 0.1, 2, 0.1, 1.3}, {0.4, 0, 1, 0, 0.4},
               {0.5, 1, 1, 0.1, 1}};
  for (const auto& c : cases)
    EXPECT_NEAR(snapToStep(c.value, c.min, c.max, c.step), c.expected, 1e-12) << c.value;
}

TEST(NumberField, ReadsTheLeadingWholeNumber) {
  const std::pair<std::string_view, std::int64_t> cases[] = {{"12.7", 12},
                                                             {"", 0},
                                                             {"-5", -5},
                                                             {"abc", 0},
                                                             {"  42px", 42},
                                                             {"+7", 7},
                                                             {"-", 0},
                                                             {"1e3", 1},
                                                             {"0x1f", 0},
                                                             {"- 5", 0},
                                                             {"007", 7},
                                                             {"99999999999999999999", INT64_MAX},
                                                             {"-99999999999999999999", INT64_MIN}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parseLeadingInteger(text), expected) << '"' << text << '"';
}

TEST(NumberField, EveryEditReportsTheNumberTyped) {
  KitHarness h;
  std::int64_t value = 7;
  std::vector<std::int64_t> reports;
  Rect box;
  auto draw = [&] {
    if (auto v = numberField("Width", value)) {
      reports.push_back(*v);
      value = *v;
    }
    box = lastRect();
  };
  h.frame(draw);
  h.click(centre(box.min, box.max), draw);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = true;
  h.key(ImGuiKey_A, draw);
  io.KeyCtrl = false;
  for (char c : std::string("12.7")) {
    io.AddInputCharacter(static_cast<unsigned>(c));
    h.frame(draw);
  }
  EXPECT_EQ(reports, (std::vector<std::int64_t>{1, 12, 12, 12}));
  io.KeyCtrl = true;
  h.key(ImGuiKey_A, draw);
  io.KeyCtrl = false;
  h.key(ImGuiKey_Backspace, draw);
  EXPECT_EQ(reports.back(), 0) << "an emptied box reports 0";
  for (char c : std::string("-5")) {
    io.AddInputCharacter(static_cast<unsigned>(c));
    h.frame(draw);
  }
  EXPECT_EQ(reports.back(), -5);
}

TEST(CheckboxField, ReachedAndFlippedWithTheKeyboard) {
  KitHarness h;
  bool checked = false;
  std::vector<bool> reports;
  Rect line;
  auto draw = [&] {
    button("Before");
    if (auto v = checkboxField("Show grid", checked)) {
      reports.push_back(*v);
      checked = *v;
    }
    line = lastRect();
  };
  h.frame(draw);
  h.key(ImGuiKey_Tab, draw);
  h.key(ImGuiKey_Tab, draw);
  h.key(ImGuiKey_Space, draw);
  h.key(ImGuiKey_Enter, draw);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  // A click anywhere on the line (here: on the label) flips it too.
  h.click(line.at(0.8f, 0.5f), draw);
  EXPECT_EQ(reports.back(), true);
}

TEST(SelectField, ArrowKeysAndTypingChooseWhileFocused) {
  KitHarness h;
  const SelectOption options[] = {
      {"a", "Apple"}, {"b", "Banana"}, {"c", "Blueberry"}, {"d", "Cherry"}};
  std::string value = "a";
  std::vector<std::string> reports;
  auto draw = [&] {
    if (auto v = selectField("Fruit", value, options)) {
      reports.push_back(*v);
      value = *v;
    }
  };
  auto type = [&](const char* text) {
    for (const char* c = text; *c; ++c) ImGui::GetIO().AddInputCharacter(*c);
    h.frame(draw);
  };
  h.frame(draw);
  type("b");  // not focused: nothing
  EXPECT_TRUE(reports.empty());
  h.key(ImGuiKey_Tab, draw);
  EXPECT_TRUE(h.kit().focusTakesLetters());
  h.key(ImGuiKey_UpArrow, draw);  // already the first
  h.key(ImGuiKey_DownArrow, draw);
  h.key(ImGuiKey_End, draw);
  h.key(ImGuiKey_DownArrow, draw);  // already the last
  h.key(ImGuiKey_Home, draw);
  EXPECT_EQ(reports, (std::vector<std::string>{"b", "d", "a"}));

  reports.clear();
  type("b");  // the first option starting with b
  type("B");  // the same letter again: the next one
  type("b");  // and round again
  h.clock.advance(kTypeAheadMs + 1);
  type("ch");  // after a pause a new search; two letters at once
  EXPECT_EQ(reports, (std::vector<std::string>{"b", "c", "b", "d"}));
  h.clock.advance(kTypeAheadMs + 1);
  type("x");  // nothing starts with it: nothing changes
  EXPECT_EQ(value, "d");

  // Open, the arrow keys move the highlight, Enter chooses it.
  reports.clear();
  h.key(ImGuiKey_Enter, draw);
  EXPECT_TRUE(reports.empty());
  h.key(ImGuiKey_UpArrow, draw);
  h.key(ImGuiKey_UpArrow, draw);
  EXPECT_TRUE(reports.empty());  // only highlighted
  h.key(ImGuiKey_Enter, draw);
  EXPECT_EQ(reports, (std::vector<std::string>{"b"}));
}

// The compact drop-down of the panels' setting rows opens the kit's own list: 28 px rows of
// 12 px text, as wide as the box, under it; a row chooses and closes the list.
TEST(SelectBox, OpensTheKitListAndChoosesARow) {
  KitHarness h;
  const SelectOption options[] = {
      {"none", "None"}, {"aces", "ACES"}, {"filmic", "Filmic"}, {"reinhard", "Reinhard"}};
  std::string value = "none";
  std::vector<std::string> reports;
  ImGuiWindow* list = nullptr;
  auto draw = [&] {
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    if (auto v = selectBox("##mode", value, options, 112)) {
      reports.push_back(*v);
      value = *v;
    }
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    list = g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
  };
  h.frame(draw);
  EXPECT_EQ(list, nullptr);
  h.click(ImVec2(156, 114), draw);
  h.clock.advance(200);  // the list's pop-in
  h.frame(draw);
  ASSERT_NE(list, nullptr);
  // 4 px padding around four 28 px rows, 4 px under the 28 px box.
  EXPECT_EQ(list->Pos.x, 100);
  EXPECT_EQ(list->Pos.y, 100 + 28 + 4);
  EXPECT_EQ(list->Size.x, 112);
  EXPECT_EQ(list->Size.y, 4 + 4 * 28 + 4);
  EXPECT_TRUE(reports.empty());
  // The third row.
  h.click(ImVec2(156, 132 + 4 + 2 * 28 + 14), draw);
  h.frame(draw);
  EXPECT_EQ(reports, std::vector<std::string>{"filmic"});
  EXPECT_EQ(list, nullptr);
  // Escape closes an open list and chooses nothing.
  h.click(ImVec2(156, 114), draw);
  h.frame(draw);
  ASSERT_NE(list, nullptr);
  h.key(ImGuiKey_Escape, draw);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(reports.size(), 1u);
}

// A dialog is a card kept inside the display; its body scrolls what does not fit, and Escape or
// the header's close button closes it.
TEST(Dialog, FitsTheDisplayScrollsItsBodyAndClosesOnEscapeOrItsButton) {
  struct Case {
    ImVec2 display, size, min, max;
  };
  const Case cases[] = {
      {{1280, 800}, {420, 480}, {430, 160}, {850, 640}},
      {{800, 600}, {420, 480}, {190, 60}, {610, 540}},
      {{800, 600}, {420, 700}, {190, 24}, {610, 576}},
      {{400, 300}, {420, 480}, {24, 24}, {376, 276}},
  };
  for (const Case& c : cases) {
    const ImRect r = dialogRect(c.display, c.size);
    EXPECT_EQ(r.Min.x, c.min.x) << c.display.x << " " << c.size.y;
    EXPECT_EQ(r.Min.y, c.min.y) << c.display.x << " " << c.size.y;
    EXPECT_EQ(r.Max.x, c.max.x) << c.display.x << " " << c.size.y;
    EXPECT_EQ(r.Max.y, c.max.y) << c.display.x << " " << c.size.y;
  }

  KitHarness h;  // 800 x 600
  bool open = true;
  float scrollMax = 0, scroll = 0;
  auto draw = [&] {
    if (!beginDialog("##list", "Keyboard Shortcuts", "keyboard", ImVec2(420, 480), open)) return;
    for (int i = 0; i < 40; ++i) ImGui::Dummy(ImVec2(100, 28));
    scrollMax = ImGui::GetScrollMaxY();
    scroll = ImGui::GetScrollY();
    endDialog();
  };
  h.frame(draw);
  h.frame(draw);
  // 40 rows of 28 px in a body of 480 - 40 - 4 px: the rest scrolls.
  EXPECT_GT(scrollMax, 40 * 28 - (480 - 40 - 4));
  h.pointer(ImVec2(400, 300));
  ImGui::GetIO().MouseWheel = -5;
  h.frame(draw);
  h.frame(draw);
  EXPECT_GT(scroll, 0);
  h.key(ImGuiKey_Escape, draw);
  EXPECT_FALSE(open);
  h.frame(draw);

  // The close button at the header's right end (12 px padding, a 24 px button).
  open = true;
  h.frame(draw);
  h.click(ImVec2(610 - 12 - 12, 60 + 20), draw);
  EXPECT_FALSE(open);
}

TEST(ToggleSwitch, ReportsClicksAndKeepsNoState) {
  KitHarness h;
  int clicks = 0;
  Rect r;
  auto draw = [&] {
    if (toggleSwitch("grid", false)) ++clicks;
    r = lastRect();
  };
  h.frame(draw);
  EXPECT_EQ(r.max.x - r.min.x, 40);
  EXPECT_EQ(r.max.y - r.min.y, 20);
  h.click(centre(r.min, r.max), draw);
  h.click(centre(r.min, r.max), draw);
  EXPECT_EQ(clicks, 2);
  bool disabledClicked = false;
  auto drawDisabled = [&] { disabledClicked |= toggleSwitch("grid", false, true); };
  h.click(centre(r.min, r.max), drawDisabled);
  EXPECT_FALSE(disabledClicked);
}

class RecordingCursors final : public CursorSink {
 public:
  void show(Cursor c) override { shown.push_back(c); }
  std::vector<Cursor> shown;
};

TEST(Button, PointerShapeAndFocusOutline) {
  RecordingCursors cursors;
  KitHarness h(&cursors);
  Rect enabled, disabled;
  int presses = 0;
  auto draw = [&] {
    presses += button("Open");
    enabled = lastRect();
    presses += button("Closed", {.disabled = true});
    disabled = lastRect();
  };
  h.frame(draw);
  h.pointer(centre(enabled.min, enabled.max));
  h.frame(draw);
  h.pointer(centre(disabled.min, disabled.max));
  h.frame(draw);
  EXPECT_EQ(cursors.shown, (std::vector<Cursor>{Cursor::Default, Cursor::Hand, Cursor::Default}));

  // A click focuses without an outline; Tab shows it; the disabled one is never reached.
  h.click(centre(enabled.min, enabled.max), draw);
  EXPECT_EQ(presses, 1);
  EXPECT_NE(h.kit().focusedId(), 0u);
  EXPECT_FALSE(h.kit().focusVisible());
  h.key(ImGuiKey_Tab, draw);
  EXPECT_TRUE(h.kit().focusVisible());
  h.key(ImGuiKey_Enter, draw);
  EXPECT_EQ(presses, 2) << "Tab wrapped round to the only enabled button";
  h.click(centre(disabled.min, disabled.max), draw);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(h.kit().focusedId(), 0u) << "a press elsewhere takes the focus away";
}

}  // namespace
}  // namespace ombrix::ui::kit
