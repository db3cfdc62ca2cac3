// The viewport's file-set routine on a headless GL context with a clock the test moves: a set's
// image goes on the materials 100 ms after its model is in place, not a moment sooner.
#include "app/ViewportView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "FinishLoad.h"
#include "engine/gl/EglHeadless.h"
#include "state/ToolOptions.h"
#include "support/TempDir.h"

namespace ombrix::app {
namespace {

class NoSaver final : public FileSaver {
 public:
  Result<std::filesystem::path> save(std::string_view name,
                                     std::span<const std::uint8_t>) override {
    names.emplace_back(name);
    return std::filesystem::path("/home/u/Downloads") / std::string(name);
  }
  std::vector<std::string> names;
};

// A view on a headless GL context, with a store and the window's other parts; its clock a
// manual one where the test moves time itself.
class ViewportViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.emplace(engine::gl::EglHeadless::create());
    if (!*context_) GTEST_SKIP() << context_->error();
  }
  ViewportView& start(std::optional<double> clockMs = std::nullopt) {
    if (clockMs) clock.emplace(*clockMs);
    view_.emplace(store, commands, events, saver, clock ? &*clock : nullptr);
    return *view_;
  }

  std::optional<decltype(engine::gl::EglHeadless::create())> context_;
  OmbrixViewerStore store;
  ui::CommandTable commands;
  EventBus events;
  NoSaver saver;
  std::optional<ManualClock> clock;

 private:
  std::optional<ViewportView> view_;
};

TEST_F(ViewportViewTest, TheSetsImageWaitsAHundredMillisecondsAfterTheModel) {
  ViewportView& view = start(5000);
  ASSERT_TRUE(view.render(160, 100).id) << "the engine did not start";

  // An image that cannot be decoded: the moment it is applied shows as the banner's message.
  TempDir dir;
  const auto image = dir.path() / "skin.png";
  std::ofstream(image) << "not a picture";
  view.loadFileSet({std::filesystem::path(OMBRIX_CORPUS_DIR) / "models/Fox.glb", image});
  // Finish the load at a frozen time: the wait starts when the model is in place.
  ASSERT_TRUE(finishLoad(view, store, 160, 100)) << "Fox did not load";
  ASSERT_FALSE(store.state().isLoading);
  const auto settle = [&] {
    view.render(160, 100);
    view.core().waitForIdle();
    view.render(160, 100);
  };
  settle();
  EXPECT_FALSE(store.state().error) << "applied before its time";
  clock->advance(99.5);
  settle();
  EXPECT_FALSE(store.state().error) << "applied before its time";
  EXPECT_TRUE(view.needsFrame()) << "a waiting image keeps the frames coming";
  clock->advance(0.5);
  settle();
  ASSERT_TRUE(store.state().error) << "not applied after 100 ms";
  EXPECT_NE(store.state().error->find("skin.png"), std::string::npos) << *store.state().error;
}

TEST_F(ViewportViewTest, OnlyThePayloadlessScreenshotRequestSavesTheView) {
  ViewportView& view = start();
  ASSERT_TRUE(view.render(160, 100).id) << "the engine did not start";
  view.loadFileSet({std::filesystem::path(OMBRIX_CORPUS_DIR) / "models/Fox.glb"});
  ASSERT_TRUE(finishLoad(view, store, 160, 100)) << "Fox did not load";
  view.render(160, 100);

  // The Tools tab's capture carries its options: the tools answer it, not the viewport.
  events.emit("takeScreenshot", ScreenshotOptions{});
  EXPECT_TRUE(saver.names.empty());
  events.emit("takeScreenshot");
  EXPECT_EQ(saver.names, std::vector<std::string>{"Fox.png"});
}

TEST_F(ViewportViewTest, ALoadThatFailsAfterTheLastModelWentLeavesNoModelInTheStore) {
  ViewportView& view = start();
  ASSERT_TRUE(view.render(160, 100).id) << "the engine did not start";
  const std::filesystem::path corpus(OMBRIX_CORPUS_DIR);
  view.loadFileSet({corpus / "models/Fox.glb"});
  ASSERT_TRUE(finishLoad(view, store, 160, 100)) << "Fox did not load";
  ASSERT_FALSE(store.state().animations->empty());
  store.select("node_1");

  // Every vertex of the box has an infinite coordinate: nothing of it can be drawn.
  view.loadFileSet({corpus / "bad/assimp_BoxWithInfinites.glb"});
  for (int i = 0; i < 100 && store.state().isLoading; ++i) {
    view.core().waitForIdle();
    view.render(160, 100);
  }
  ASSERT_FALSE(store.state().isLoading);
  EXPECT_EQ(view.core().model(), nullptr);
  EXPECT_EQ(store.state().modelInfo, nullptr) << "the panels still describe Fox";
  EXPECT_TRUE(store.state().animations->empty()) << "the timeline still offers Fox's clips";
  EXPECT_TRUE(store.state().selection->selectedIds.empty());
  ASSERT_TRUE(store.state().error);
  EXPECT_NE(store.state().error->find("not finite"), std::string::npos) << *store.state().error;

  // The next good file brings everything back.
  view.loadFileSet({corpus / "models/Fox.glb"});
  ASSERT_TRUE(finishLoad(view, store, 160, 100));
  EXPECT_FALSE(store.state().error);
  EXPECT_FALSE(store.state().animations->empty());
}

TEST_F(ViewportViewTest, OnlyInputThatMovesTheViewAsksForA3DFrame) {
  ViewportView& view = start(1000);
  ASSERT_TRUE(view.render(160, 100).id) << "the engine did not start";
  auto settled = [&] {
    for (int i = 0; i < 2000 && (view.needsFrame() || view.hasStep()); ++i) {
      clock->advance(16);
      view.render(160, 100);
    }
    return !view.needsFrame() && !view.hasStep();
  };
  ASSERT_TRUE(settled());
  SDL_KeyboardEvent left{};
  left.keysym.sym = SDLK_LEFT;
  struct Row {
    const char* what;
    std::function<void()> input;
    bool moves;
  };
  const Row rows[] = {
      // The pointer passing over the view, or over the interface (outside the region), as a
      // hover of a menu does.
      {"pointer over the view", [&] { view.pointerMove(40, 30); }, false},
      {"pointer over the interface", [&] { view.pointerMove(-300, 420); }, false},
      {"arrow keys without the focus (a menu's walk)",
       [&] {
         view.cameraKey(left, true);
         view.cameraKey(left, false);
       },
       false},
      {"a click that selects nothing",
       [&] {
         view.pointerDown(SDL_BUTTON_LEFT, 50, 50, false);
         view.pointerUp(SDL_BUTTON_LEFT);
       },
       false},
      {"the wheel", [&] { view.wheel(1); }, true},
      {"a drag",
       [&] {
         view.pointerDown(SDL_BUTTON_LEFT, 50, 50, false);
         view.pointerMove(90, 60);
       },
       true},
  };
  for (const Row& row : rows) {
    row.input();
    EXPECT_EQ(view.hasStep(), row.moves) << row.what;
    EXPECT_FALSE(view.needsFrame())
        << row.what << ": the interface draws when the 3D frame is done";
    view.pointerUp(SDL_BUTTON_LEFT);
    view.core().setFocused(false);
    ASSERT_TRUE(settled()) << row.what;
  }
}

TEST_F(ViewportViewTest, TheInterfacesFrameLeavesThe3DFramesSharesToTheLoop) {
  ViewportView& view = start(1000);
  ASSERT_TRUE(view.render(160, 100).id) << "the engine did not start";
  // Steps no machine can draw: a frame takes many shares.
  view.core().setFrameBudget(3 * 40'000, 1e-3);
  for (int i = 0; i < 5000 && (view.needsFrame() || view.hasStep()); ++i) {
    clock->advance(16);
    view.render(160, 100);
  }
  ASSERT_FALSE(view.hasStep());
  // A change that wants a new picture, with nothing moving (motion would start it anew).
  view.core().requestFrame();
  ASSERT_TRUE(view.hasStep());
  view.step();
  view.step();
  const auto share = view.core().frameProgress();
  ASSERT_TRUE(share) << "the frame is on its way";
  // The interface's frame after the loop's shares draws none of its own: its answer to input
  // never waits for 3D work.
  view.render(160, 100);
  EXPECT_EQ(view.core().frameProgress(), share);
  EXPECT_FALSE(view.needsFrame()) << "nothing new to show until the frame is complete";
  // A caller that only draws the interface's frames gets a share in each.
  view.render(160, 100);
  EXPECT_GT(view.core().frameProgress().value_or(1), *share);
  // The share that completes the frame asks the interface to show it, once its blurred copy
  // (the panels' backdrop) is made in a share of its own.
  int shares = 0;
  while (view.core().frameInProgress() && shares < 100000) {
    view.step();
    ++shares;
  }
  ASSERT_FALSE(view.core().frameInProgress());
  EXPECT_TRUE(view.hasStep()) << "the blurred copy";
  EXPECT_FALSE(view.needsFrame());
  view.step();
  EXPECT_FALSE(view.hasStep());
  EXPECT_TRUE(view.needsFrame()) << "the new picture";
  view.render(160, 100);
  EXPECT_FALSE(view.needsFrame());
}

}  // namespace
}  // namespace ombrix::app
