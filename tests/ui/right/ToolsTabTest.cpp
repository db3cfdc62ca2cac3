// The Tools tab driven through the kit's keyboard focus (Tab walks the controls in order;
// Enter or Space presses the focused one): the requests it announces with their options, the
// bookmark names and thumbnails, and options that start anew when the tab is left.
#include "ui/right/ToolsTab.h"

#include <gtest/gtest.h>

#include "ui/kit/KitHarness.h"

namespace ombrix::ui::right {
namespace {

using kit::test::KitHarness;

// The tab's focusable controls, in order.
enum Control {
  // Each value is the number of Tab presses that reach the control from no focus, which is how
  // press() uses it: kCapture is 5, so five Tabs. The list must keep the tab's own order, without
  // gaps.
  kMeasure = 1,
  kWidth,
  kHeight,
  kTransparent,
  kCapture,
  kDuration,
  kFps,
  kRecord,
  kSaveView,
  kFullscreen
};

// Wires a tab to a real store and event bus and records what it announces, so a test presses a
// control and then reads heard, last or the store.
class ToolsTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.setModelInfo(ModelInfo{.name = "Robot.glb"});
    // Reads the fixture's status at call time, so a test can change it between presses.
    tab.status = [this] { return status; };
    tab.makeThumbnail = [this] {
      // Numbering the images shows which call made a thumbnail: the first gives "png #1".
      return std::optional<std::string>("png #" + std::to_string(++shots));
    };
    for (const char* name : {"takeScreenshot", "startRecording", "stopRecording", "setMeasuring"})
      subs.push_back(events.subscribe(name, [this, name](const std::any& payload) {
        heard.push_back(name);
        last = payload;
      }));
    draw = [this] { tab.draw(); };
    harness.frame(draw);
  }

  // Moves the keyboard focus to a control from the start and presses it.
  void press(Control control, ImGuiKey key = ImGuiKey_Enter) {
    // Clears the focus first, so the count of Tabs does not depend on where the previous press
    // ended.
    harness.kit().focus(0, true);
    for (int i = 0; i < control; ++i) harness.key(ImGuiKey_Tab, draw);
    harness.key(key, draw);
  }

  KitHarness harness;
  OmbrixViewerStore store;
  EventBus events;
  // Built from references to the store and the bus, so it is declared after both and destroyed
  // before them.
  ToolsTab tab{store, events};
  ToolsStatus status;
  int shots = 0;
  std::vector<Subscription> subs;
  std::vector<std::string> heard;
  // The payload of the latest event only. std::any_cast throws on any other type, so reading it
  // also checks the payload's type.
  std::any last;
  std::function<void()> draw;
};

TEST_F(ToolsTabTest, CaptureAndRecordAnnounceTheirOptions) {
  press(kCapture);
  // Comparing the whole list also shows that tabbing past the four earlier controls announced
  // nothing.
  ASSERT_EQ(heard, std::vector<std::string>{"takeScreenshot"});
  EXPECT_EQ(std::any_cast<ScreenshotOptions>(last), (ScreenshotOptions{.width = 1920,
                                                                       .height = 1080,
                                                                       .transparent = false,
                                                                       .includeUI = false,
                                                                       .antiAlias = true,
                                                                       .supersample = 2}));
  press(kTransparent, ImGuiKey_Space);
  press(kCapture);
  EXPECT_TRUE(std::any_cast<ScreenshotOptions>(last).transparent);

  press(kRecord);
  EXPECT_EQ(heard.back(), "startRecording");
  EXPECT_EQ(std::any_cast<TurntableOptions>(last), TurntableOptions{});
  EXPECT_EQ(std::any_cast<TurntableOptions>(last).format, "webm");
  // While a recording runs the same button stops it.
  status.recording = true;
  press(kRecord);
  EXPECT_EQ(heard.back(), "stopRecording");

  // With measuring off, the button must ask for true.
  status.measuring = false;
  press(kMeasure);
  EXPECT_EQ(heard.back(), "setMeasuring");
  EXPECT_TRUE(std::any_cast<bool>(last));
}

TEST_F(ToolsTabTest, OptionsStartAnewWhenTheTabComesBack) {
  press(kTransparent, ImGuiKey_Space);
  EXPECT_TRUE(tab.screenshotOptions().transparent);
  // One frame without tab.draw() is enough to count as leaving.
  harness.frame([] {});  // another tab was shown
  harness.frame(draw);
  EXPECT_FALSE(tab.screenshotOptions().transparent);
  press(kCapture);
  EXPECT_FALSE(std::any_cast<ScreenshotOptions>(last).transparent);
}

TEST_F(ToolsTabTest, SavedViewsAreNumberedByCountAndCarryAThumbnail) {
  press(kSaveView);
  press(kSaveView);
  auto names = [this] {
    std::vector<std::string> out;
    for (const CameraBookmark& b : *store.state().bookmarks) out.push_back(b.name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"View 1", "View 2"}));
  EXPECT_EQ(store.state().bookmarks->front().thumbnail, "png #1");
  // Leaves one bookmark, so the next name is 1 + 1, "View 2" again: names can repeat, and removal
  // goes by id.
  store.removeBookmark(store.state().bookmarks->front().id);
  press(kSaveView);
  EXPECT_EQ(names(), (std::vector<std::string>{"View 2", "View 2"}));

  press(kFullscreen);
  EXPECT_TRUE(store.state().ui->fullscreen);
  press(kFullscreen);
  EXPECT_FALSE(store.state().ui->fullscreen);
}

TEST_F(ToolsTabTest, WithoutAModelNothingIsOffered) {
  OmbrixViewerStore empty;
  // Shares the fixture's bus, so anything this tab announced would land in heard.
  ToolsTab bare(empty, events);
  const auto drawBare = [&] { bare.draw(); };
  harness.frame(drawBare);
  // Twelve Tabs are more than the ten controls, so Enter would find one if any took the focus.
  for (int i = 0; i < 12; ++i) harness.key(ImGuiKey_Tab, drawBare);
  harness.key(ImGuiKey_Enter, drawBare);
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(empty.state().bookmarks->empty());
}

}  // namespace
}  // namespace ombrix::ui::right
