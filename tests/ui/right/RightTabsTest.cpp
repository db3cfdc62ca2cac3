// The View tab's controls reach the visualization actions; the Stats tab's frame-rate sampler.
#include <gtest/gtest.h>

#include "ui/kit/KitHarness.h"
#include "ui/right/StatsTab.h"
#include "ui/right/ViewTab.h"

namespace ombrix::ui::right {
namespace {

using kit::test::KitHarness;

struct Recorder {
  std::vector<std::string> calls;
  VisualizationActions actions() {
    VisualizationActions a;
    a.setViewMode = [this](std::string mode) { calls.push_back("mode " + mode); };
    auto toggle = [this](std::string name) {
      return [this, name](std::optional<bool> on) {
        calls.push_back(name + (on ? " with a value" : ""));
      };
    };
    a.toggleGrid = toggle("grid");
    a.toggleAxes = toggle("axes");
    a.toggleBounds = toggle("bounds");
    a.toggleSkeleton = toggle("skeleton");
    a.toggleNormals = toggle("normals");
    a.togglePivots = toggle("pivots");
    a.toggleBackfaceCulling = toggle("culling");
    a.setGridSize = [this](int size) { calls.push_back("grid size " + std::to_string(size)); };
    return a;
  }
};

TEST(ViewTab, EveryControlCallsItsActionInTheTabsOrder) {
  KitHarness h;
  ImGui::GetIO().DisplaySize = ImVec2(300, 1200);
  Recorder recorder;
  const VisualizationActions actions = recorder.actions();
  const Visualization defaults;
  auto draw = [&] { viewTab(defaults, actions); };
  h.frame(draw);
  // The keyboard walks the controls in drawing order: ten mode buttons, six overlay rows, the
  // grid size list and the culling switch. Space presses the focused one.
  std::vector<std::string> expected;
  for (const ViewModeEntry& m : viewModeTable()) expected.push_back("mode " + std::string(m.id));
  for (const OverlayEntry& o : overlayTable()) expected.push_back(std::string(o.id));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    h.key(ImGuiKey_Tab, draw);
    h.key(ImGuiKey_Space, draw);
  }
  h.key(ImGuiKey_Tab, draw);  // the grid size list
  h.key(ImGuiKey_Tab, draw);
  h.key(ImGuiKey_Space, draw);
  expected.push_back("culling");
  EXPECT_EQ(recorder.calls, expected);
  // Pressing the active mode calls the action again; the tab keeps no state of its own.
  EXPECT_EQ(recorder.calls.front(), "mode shaded");
}

TEST(ViewTab, TheTablesHoldTheModesAndOverlaysInOrder) {
  std::vector<std::string> categories;
  for (const ViewModeEntry& m : viewModeTable())
    if (categories.empty() || categories.back() != m.category) categories.emplace_back(m.category);
  EXPECT_EQ(categories, (std::vector<std::string>{"Rendering", "Material", "Debug"}));
  EXPECT_EQ(viewModeTable()[0].badge, "1");
  EXPECT_EQ(viewModeTable()[1].badge, "2");
  EXPECT_EQ(viewModeTable()[2].badge, "");
  // Every mode the store offers has its button.
  ASSERT_EQ(viewModeTable().size(), std::size(kViewModes));
  for (std::size_t i = 0; i < std::size(kViewModes); ++i)
    EXPECT_EQ(viewModeTable()[i].id, kViewModes[i]);
}

TEST(FrameRateSampler, ReportsEachFullSecondsMean) {
  FrameRateSampler s;
  s.start(1000);
  // Nothing is shown as measured before it is.
  EXPECT_FALSE(s.rate());
  EXPECT_FALSE(s.frameTimeMs());
  struct Row {
    int frames;
    int expected;
  };
  double now = 1000;
  for (const Row row : {Row{45, 45}, Row{29, 29}, Row{120, 120}}) {
    // `frames` frames spread over exactly one second; the window closes on the last one.
    const auto before = s.rate();
    for (int i = 1; i <= row.frames; ++i) {
      s.frame(now + 1000.0 * i / row.frames);
      if (i < row.frames) {
        EXPECT_EQ(s.rate(), before) << "the window is still open";
      }
    }
    now += 1000;
    EXPECT_EQ(s.rate(), row.expected);
    EXPECT_NEAR(*s.frameTimeMs(), 1000.0 / row.frames, 1e-9);
  }
  s.start(now);
  EXPECT_FALSE(s.rate());
}

TEST(ViewRateSampler, CountsCompletedFramesAndTheOneOnItsWay) {
  ViewRateSampler s;
  // Before the tab opened the view completed 3 frames, the last in 400 ms.
  s.start(0, {.completed = 3, .drawingMs = 900, .lastMs = 400});
  EXPECT_NEAR(*s.rate(), 2.5, 1e-9);
  struct Row {
    const char* what;
    double nowMs;
    ViewFrameTimes times;
    std::optional<double> frameTimeMs;  // expected after the sample
  };
  const Row rows[] = {
      {"inside the window nothing changes", 900, {.completed = 9, .drawingMs = 1000}, 400},
      // Two frames of 700 and 500 ms: 600 ms each, whatever the interface drew meanwhile.
      {"two frames completed", 1300, {.completed = 5, .drawingMs = 2100, .lastMs = 500}, 600},
      {"a frame on its way for 2.7 s",
       4000,
       {.completed = 5, .drawingMs = 2100, .lastMs = 500, .openSinceMs = 1300},
       2700},
      {"a frame on its way for less than the figure",
       5100,
       {.completed = 5, .drawingMs = 2100, .lastMs = 500, .openSinceMs = 4800},
       2700},
      {"a still view keeps the figure", 6200, {.completed = 5, .drawingMs = 2100}, 2700},
      {"sixty quick frames", 7200, {.completed = 65, .drawingMs = 2100 + 60 * 16.0}, 16},
  };
  for (const Row& row : rows) {
    s.sample(row.nowMs, row.times);
    ASSERT_EQ(s.frameTimeMs().has_value(), row.frameTimeMs.has_value()) << row.what;
    EXPECT_NEAR(*s.frameTimeMs(), *row.frameTimeMs, 1e-9) << row.what;
    EXPECT_NEAR(*s.rate(), 1000 / *row.frameTimeMs, 1e-9) << row.what;
  }
  // A view that has drawn nothing yet has no figure.
  s.start(7200, {});
  s.sample(8300, {});
  EXPECT_FALSE(s.rate());
}

}  // namespace
}  // namespace ombrix::ui::right
