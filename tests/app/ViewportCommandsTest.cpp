#include "app/ViewportCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrix::app {
namespace {

using ui::Key;
using ui::KeyPress;

// The core has no render surface here, so only the viewport's own states and the store show
// what a key did.
class ViewportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto added = addViewportCommands(table, core, store, toggles);
    ASSERT_TRUE(added) << added.error();
  }

  OmbrixViewerStore store;
  ViewerCore core;
  ViewportToggles toggles;
  ui::CommandTable table;
};

TEST_F(ViewportCommandsTest, TheViewportKeysAreCommandsWithTheirLabels) {
  const std::tuple<const char*, const char*, const char*> expected[] = {
      {"viewport.frameModel", "Frame model", "F"},
      {"viewport.grid", "Grid", "G"},
      {"viewport.wireframe", "Wireframe", "W"},
      {"viewport.environment", "Environment", "E"},
      {"animation.playPause", "Play/Pause", "Space"},
      {"view.mode.shaded", "Shaded", "1"},
      {"view.mode.vertexColors", "Vertex Colors", "0"},
      {"environment.transparent", "Transparent", "T"},
  };
  for (const auto& [id, label, keys] : expected) {
    const ui::Command* command = table.find(id);
    ASSERT_NE(command, nullptr) << id;
    EXPECT_EQ(command->label, label);
    EXPECT_EQ(ui::shortcutText(command->shortcut), keys);
  }
  // Arrows are camera navigation while held, not commands.
  EXPECT_FALSE(table.dispatch({Key::Left, 0}));
}

TEST_F(ViewportCommandsTest, ViewportKeysFlipItsOwnStatesWithShiftOrAlt) {
  EXPECT_TRUE(table.dispatch({Key::G, 0}));
  EXPECT_FALSE(toggles.gridOn);
  EXPECT_TRUE(table.dispatch({Key::G, ui::kShift}));
  EXPECT_TRUE(toggles.gridOn);
  EXPECT_TRUE(table.dispatch({Key::W, ui::kAlt}));
  EXPECT_TRUE(toggles.wireframeOn);
  // Ctrl with a letter belongs to the menus' commands.
  EXPECT_FALSE(table.dispatch({Key::W, ui::kCtrl}));
  EXPECT_TRUE(toggles.wireframeOn);
  EXPECT_TRUE(table.dispatch({Key::Space, 0}));  // no clips: nothing to play
  EXPECT_FALSE(store.state().playerState->isPlaying);
  store.setAnimations({AnimationClip{}});
  EXPECT_TRUE(table.dispatch({Key::Space, 0}));
  EXPECT_TRUE(store.state().playerState->isPlaying);
  EXPECT_TRUE(table.dispatch({Key::Space, 0}));
  EXPECT_FALSE(store.state().playerState->isPlaying);
  std::vector<int> environments;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(table.dispatch({Key::E, 0}));
    environments.push_back(toggles.environment);
  }
  EXPECT_EQ(environments, (std::vector<int>{1, 2, 0, 1}));  // studio, outdoor, dark, studio
}

TEST_F(ViewportCommandsTest, DisplayKeysChangeTheStoreAsThePanelsWill) {
  const std::pair<Key, const char*> modes[] = {{Key::Digit1, "shaded"},
                                               {Key::Digit8, "normals"},
                                               {Key::Digit9, "uv"},
                                               {Key::Digit0, "vertexColors"},
                                               {Key::Digit3, "albedo"}};
  for (const auto& [key, mode] : modes) {
    EXPECT_TRUE(table.dispatch({key, ui::kShift}));
    EXPECT_EQ(store.state().visualization->viewMode, mode);
  }
  const auto before = *store.state().visualization;
  for (Key key : {Key::A, Key::B, Key::K, Key::C}) EXPECT_TRUE(table.dispatch({key, 0}));
  EXPECT_NE(store.state().visualization->showAxes, before.showAxes);
  EXPECT_NE(store.state().visualization->showBounds, before.showBounds);
  EXPECT_NE(store.state().visualization->showSkeleton, before.showSkeleton);
  EXPECT_NE(store.state().visualization->backfaceCulling, before.backfaceCulling);

  const bool transparent = store.state().environment->backgroundTransparent;
  EXPECT_TRUE(table.dispatch({Key::T, 0}));
  EXPECT_NE(store.state().environment->backgroundTransparent, transparent);

  std::vector<std::string> presets;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(table.dispatch({Key::P, 0}));
    presets.push_back(store.state().environment->preset);
  }
  EXPECT_EQ(presets, (std::vector<std::string>{"studio", "outdoor", "dark"}));
  store.setBackgroundColor("#123456");  // a custom colour leaves the cycle
  EXPECT_TRUE(table.dispatch({Key::P, 0}));
  EXPECT_EQ(store.state().environment->preset, "dark");
}

}  // namespace
}  // namespace ombrix::app
