/*
 * Presses keys on a command table filled by addViewportCommands and looks at what changed. Each
 * test gets a fresh store, core, toggles and table from the fixture; dispatch() runs the command
 * bound to a key and returns whether one took it. Snapshots taken before and after a press show
 * both the intended change and that the neighbouring records stayed as they were.
 */
#include "app/ViewportCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeAnimationGroup.h"

namespace ombrix::app {
namespace {

using ui::Key;
using ui::KeyPress;

// The core has no render surface here, so the store (and the viewport's own auto-rotation)
// show what a key did.
class ViewportCommandsTest : public ::testing::Test {
 protected:
  // A binding that cannot be added ends the test here, before any key is tried.
  void SetUp() override {
    auto added = addViewportCommands(table, core, store, toggles);
    ASSERT_TRUE(added) << added.error();
  }

  // The stored records a key may change.
  struct Snapshot {
    Visualization visualization;
    Environment environment;
    AnimationPlayerState player;
  };
  // Copies the records out of the store, so a snapshot keeps its old values when a later key
  // changes them.
  Snapshot snapshot() const {
    return {*store.state().visualization, *store.state().environment, *store.state().playerState};
  }

  OmbrixViewerStore store;
  ViewerCore core;
  ViewportToggles toggles;
  // Declared last and so destroyed first, before the store and toggles its commands act on.
  ui::CommandTable table;
};

TEST_F(ViewportCommandsTest, TheViewportKeysAreCommandsWithTheirLabels) {
  const std::tuple<const char*, const char*, const char*> expected[] = {
      {"viewport.frameModel", "Frame model", "F"},
      {"viewport.grid", "Grid", "G"},
      {"viewport.wireframe", "Wireframe", "W"},
      {"viewport.autoRotate", "Auto-rotate", "R"},
      {"viewport.environment", "Environment", "E"},
      {"animation.playPause", "Play/Pause", "Space"},
      {"view.mode.shaded", "Shaded", "1"},
      {"view.mode.wireframe", "Wireframe", "2"},
      {"environment.transparent", "Transparent", "T"},
  };
  for (const auto& [id, label, keys] : expected) {
    const ui::Command* command = table.find(id);
    // Must stop the test on a missing command, since the next lines read through the pointer.
    ASSERT_NE(command, nullptr) << id;
    EXPECT_EQ(command->label, label);
    EXPECT_EQ(ui::shortcutText(command->shortcut), keys);
  }
  // Arrows are camera navigation while held, not commands.
  EXPECT_FALSE(table.dispatch({Key::Left, 0}));
}

// Each row names its field by a member pointer, so one loop can build the expected record: the old
// one with just that flag flipped. Comparing whole records then catches a key that changes a
// second field. The rows run on one store, so the second G press turns the grid back.
TEST_F(ViewportCommandsTest, EachDisplayKeyChangesExactlyItsStoredField) {
  struct Row {
    KeyPress press;
    bool Visualization::*flag;
  };
  // Shift and Alt are not looked at.
  const Row rows[] = {{{Key::G, 0}, &Visualization::showGrid},
                      {{Key::G, ui::kShift}, &Visualization::showGrid},
                      {{Key::W, 0}, &Visualization::showWireframeOverlay},
                      {{Key::W, ui::kAlt}, &Visualization::showWireframeOverlay}};
  for (const Row& row : rows) {
    const Snapshot before = snapshot();
    EXPECT_TRUE(table.dispatch(row.press));
    const Snapshot after = snapshot();
    Visualization expected = before.visualization;
    expected.*row.flag = !(expected.*row.flag);
    EXPECT_EQ(after.visualization, expected);
    EXPECT_EQ(after.environment, before.environment);
    EXPECT_EQ(after.player, before.player);
  }
  // Ctrl with a letter belongs to the menus.
  const Snapshot before = snapshot();
  EXPECT_FALSE(table.dispatch({Key::W, ui::kCtrl}));
  EXPECT_EQ(snapshot().visualization, before.visualization);
}

// Four presses show the three presets and the return to the first. The auto-rotation flag is kept
// in toggles, outside the store, so it is checked directly and the stored records must not move.
TEST_F(ViewportCommandsTest, EStepsTheStoredPresetAndRIsTheViewportsOwn) {
  std::vector<std::string> presets;
  for (int i = 0; i < 4; ++i) {
    const Visualization visualization = *store.state().visualization;
    EXPECT_TRUE(table.dispatch({Key::E, 0}));
    presets.push_back(store.state().environment->preset);
    EXPECT_EQ(*store.state().visualization, visualization);
  }
  EXPECT_EQ(presets, (std::vector<std::string>{"studio", "outdoor", "dark", "studio"}));
  store.setBackgroundColor("#123456");  // a custom colour leaves the cycle
  EXPECT_TRUE(table.dispatch({Key::E, 0}));
  // The last preset was "studio", whose next step is "outdoor"; getting "dark" shows that the
  // custom colour changed where the step starts.
  EXPECT_EQ(store.state().environment->preset, "dark");

  const Snapshot before = snapshot();
  EXPECT_TRUE(table.dispatch({Key::R, 0}));
  EXPECT_TRUE(toggles.autoRotate);
  // Shift is ignored here too, so this second press turns the rotation off again.
  EXPECT_TRUE(table.dispatch({Key::R, ui::kShift}));
  EXPECT_FALSE(toggles.autoRotate);
  EXPECT_EQ(snapshot().visualization, before.visualization);
  EXPECT_EQ(snapshot().environment, before.environment);
}

TEST_F(ViewportCommandsTest, SpacePlaysThroughTheStoreOnlyWithClips) {
  const Snapshot before = snapshot();
  // dispatch returns true although the player state stays the same: the key counts as handled even
  // without clips.
  EXPECT_TRUE(table.dispatch({Key::Space, 0}));  // taken, but nothing to play
  EXPECT_EQ(snapshot().player, before.player);

  AnimationClip clip;
  // A fake group is enough, as the test reads just the stored play state and no animation has to
  // run.
  clip.group = std::make_shared<FakeAnimationGroup>("Walk");
  store.setAnimations({clip});
  EXPECT_TRUE(table.dispatch({Key::Space, 0}));
  EXPECT_TRUE(store.state().playerState->isPlaying);
  EXPECT_TRUE(table.dispatch({Key::Space, 0}));
  EXPECT_FALSE(store.state().playerState->isPlaying);
}

TEST_F(ViewportCommandsTest, DisplayKeysChangeTheStoreAsThePanelsWill) {
  // Starts with the wireframe mode so that the return to shaded is a visible change.
  EXPECT_TRUE(table.dispatch({Key::Digit2, ui::kShift}));
  EXPECT_EQ(store.state().visualization->viewMode, "wireframe");
  EXPECT_TRUE(table.dispatch({Key::Digit1, 0}));
  EXPECT_EQ(store.state().visualization->viewMode, "shaded");
  // The other modes and the overlays are the View tab's: their keys do nothing.
  const auto before = *store.state().visualization;
  // A false result means that no command took the key; the comparison below confirms that the
  // record is unchanged after all six.
  for (Key key : {Key::Digit3, Key::Digit0, Key::A, Key::B, Key::K, Key::C})
    EXPECT_FALSE(table.dispatch({key, 0}));
  EXPECT_EQ(*store.state().visualization, before);

  // Compared with the value read before the press, so the test does not depend on the default.
  const bool transparent = store.state().environment->backgroundTransparent;
  EXPECT_TRUE(table.dispatch({Key::T, 0}));
  EXPECT_NE(store.state().environment->backgroundTransparent, transparent);
}

}  // namespace
}  // namespace ombrix::app
