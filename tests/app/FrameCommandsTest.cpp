#include "app/FrameCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/ViewportCommands.h"

namespace ombrix::app {
namespace {

using ui::Key;

SDL_Keysym sym(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
  SDL_Keysym s{};
  s.sym = code;
  s.mod = mod;
  return s;
}

// Every key the program binds, frame and viewport together, in one table.
class FrameCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto count = [this](const char* name) { return [this, name] { ++calls[name]; }; };
    auto added = addFrameCommands(
        table, store,
        {.openModel = count("openModel"),
         .openFiles = count("openFiles"),
         .reload = count("reload"),
         .canReload = [] { return true; },
         .screenshot = count("screenshot"),
         .exportView = count("exportView"),
         .preferences = count("preferences"),
         .shortcuts = count("shortcuts"),
         .about = count("about"),
         .unfoldPanel = [this](bool right) { return right ? rightFolded : leftFolded; }});
    ASSERT_TRUE(added) << added.error();
    auto viewport = addViewportCommands(table, core, store, toggles);
    ASSERT_TRUE(viewport) << viewport.error();
  }

  OmbrixViewerStore store;
  ViewerCore core;
  ViewportToggles toggles;
  ui::CommandTable table;
  std::map<std::string, int> calls;
  bool leftFolded = false, rightFolded = false;  // by the layout, for a narrow window
};

TEST_F(FrameCommandsTest, EveryShortcutReachesItsActionOnce) {
  ModelInfo info;
  info.name = "Fox.glb";
  store.setModelInfo(info);
  struct Case {
    SDL_Keysym key;
    const char* action;
  };
  const Case cases[] = {{sym(SDLK_o, KMOD_LCTRL), "openModel"},
                        {sym(SDLK_r, KMOD_LCTRL), "reload"},
                        {sym(SDLK_s), "screenshot"},
                        {sym(SDLK_e, KMOD_LCTRL | KMOD_LSHIFT), "exportView"},
                        {sym(SDLK_F1), "shortcuts"}};
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_TRUE(table.dispatch(keyPress(c.key))) << c.action;
    EXPECT_EQ(calls, (std::map<std::string, int>{{c.action, 1}})) << c.action;
  }
  // Ctrl+R reloads only: R alone and the viewport's keys are not run with it.
  const bool grid = store.state().visualization->showGrid;
  calls.clear();
  EXPECT_TRUE(table.dispatch(keyPress(sym(SDLK_g, KMOD_LCTRL))) == false);
  EXPECT_EQ(store.state().visualization->showGrid, grid);
  EXPECT_FALSE(table.dispatch(keyPress(sym(SDLK_r, KMOD_LCTRL))) && toggles.autoRotate);
  // S with Ctrl held saves nothing.
  calls.clear();
  table.dispatch(keyPress(sym(SDLK_s, KMOD_LCTRL)));
  EXPECT_FALSE(calls.count("screenshot"));
  // F11 flips the store's full-screen flag.
  EXPECT_TRUE(table.dispatch(keyPress(sym(SDLK_F11))));
  EXPECT_TRUE(store.state().ui->fullscreen);
  // Items whose target is not there yet are bound but disabled: the key does nothing.
  for (SDL_Keycode k : {SDLK_PERIOD, SDLK_COMMA}) EXPECT_FALSE(table.dispatch(keyPress(sym(k))));
  EXPECT_TRUE(calls.empty());
  // Every shortcut text a menu shows belongs to exactly one command.
  for (const char* text :
       {"Ctrl+O", "Ctrl+R", "S", "Ctrl+Shift+E", "F11", "Space", ".", ",", "F1"}) {
    int owners = 0;
    for (const ui::Command& c : table.commands()) owners += ui::shortcutText(c.shortcut) == text;
    EXPECT_EQ(owners, 1) << text;
  }
}

TEST_F(FrameCommandsTest, ASidePanelFoldedForANarrowWindowIsBroughtBackNotHidden) {
  const bool right = store.state().ui->rightPanelVisible;
  rightFolded = true;
  table.run("view.rightPanel");
  EXPECT_EQ(store.state().ui->rightPanelVisible, right) << "unfolded, the record unchanged";
  rightFolded = false;
  table.run("view.rightPanel");
  EXPECT_EQ(store.state().ui->rightPanelVisible, !right) << "not folded: toggled";
  const bool left = store.state().ui->leftPanelVisible;
  table.run("view.leftPanel");
  EXPECT_EQ(store.state().ui->leftPanelVisible, !left);
}

TEST_F(FrameCommandsTest, CtrlOWantsTheLowerCaseLetter) {
  const std::pair<Uint16, bool> cases[] = {
      {KMOD_LCTRL, true},
      {KMOD_LCTRL | KMOD_LSHIFT, false},
      {KMOD_LCTRL | KMOD_CAPS, false},
      {KMOD_LCTRL | KMOD_CAPS | KMOD_LSHIFT, true},  // Shift undoes Caps Lock: a lower-case o
      {KMOD_NONE, false},
  };
  for (const auto& [mods, opens] : cases) {
    calls.clear();
    table.dispatch(keyPress(sym(SDLK_o, mods)));
    EXPECT_EQ(calls["openModel"], opens ? 1 : 0) << mods;
  }
  // Reload needs a model.
  calls.clear();
  EXPECT_FALSE(table.dispatch(keyPress(sym(SDLK_r, KMOD_LCTRL))));
  EXPECT_TRUE(calls.empty());
}

TEST(KeyPress, TheKeypadsDigitsAreKnownByPositionWhateverNumLockSays) {
  SDL_Keysym s{};
  s.scancode = SDL_SCANCODE_KP_7;
  s.sym = SDLK_HOME;  // Num Lock off
  EXPECT_EQ(keyPress(s).key, Key::Numpad7);
  s.sym = SDLK_KP_7;
  s.mod = KMOD_LCTRL | KMOD_NUM;
  EXPECT_EQ(keyPress(s).key, Key::Numpad7);
  EXPECT_EQ(keyPress(s).modifiers, ui::kCtrl);
  s.scancode = SDL_SCANCODE_KP_0;
  s.sym = SDLK_INSERT;
  EXPECT_EQ(keyPress(s).key, Key::Numpad0);
  EXPECT_EQ(ui::shortcutText(ui::Shortcut{Key::Numpad5, 0, ui::kCtrl}), "Num 5");
  // The digit row stays the digit row.
  s = {};
  s.scancode = SDL_SCANCODE_1;
  s.sym = SDLK_1;
  EXPECT_EQ(keyPress(s).key, Key::Digit1);
}

}  // namespace
}  // namespace ombrix::app
