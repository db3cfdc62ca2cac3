/*
 * Registers the frame's menu commands and translates SDL key presses into the form their shortcuts
 * are matched in. Each command pairs an id and label with an optional shortcut, an optional
 * enabling test and an action, which either changes the store or calls one of the caller's
 * FrameActions. keyPress is independent of the table and keeps no state; its result is what the
 * caller dispatches to the commands.
 */
#include "app/FrameCommands.h"

#include <utility>
#include <vector>

namespace ombrix::app {

using ui::Key;
using ui::Shortcut;

Result<void> addFrameCommands(ui::CommandTable& table, OmbrixViewerStore& store, FrameActions a) {
  // The store is captured by reference here and in the panel actions, so it must outlive the
  // table. The test runs when asked and follows the model shown at that time.
  const auto loaded = [&store] { return static_cast<bool>(store.state().modelInfo); };
  const auto nothing = [] {};
  const auto clip = [has = a.hasClip] { return has && has(); };
  // Calling an empty std::function throws, so an animation action that was not supplied is
  // replaced by one that does nothing.
  const auto orNothing = [&nothing](const std::function<void()>& f) {
    return f ? f : std::function<void()>(nothing);
  };
  std::vector<ui::Command> commands = {
      {"file.openModel", "Open Model", Shortcut::exactly(Key::O, ui::kCtrl), {}, a.openModel},
      {"file.open", "Open", {}, {}, a.openFiles},
      {"file.reload", "Reload", Shortcut::exactly(Key::R, ui::kCtrl),
       [loaded, can = a.canReload] { return loaded() && can && can(); }, a.reload},
      // The viewport's S: Shift and Alt are not looked at, as with its other keys.
      {"file.screenshot", "Screenshot", Shortcut{Key::S, 0, ui::kCtrl}, loaded, a.screenshot},
      {"file.export", "Export", Shortcut::exactly(Key::E, ui::kCtrl | ui::kShift), loaded,
       a.exportView},
      {"view.leftPanel",
       "Left Panel",
       {},
       {},
       [&store, unfold = a.unfoldPanel] {
         // false means the left panel. When unfold brings a folded panel back, the toggle is
         // skipped, since it would flip the stored visibility and hide the panel again.
         if (!unfold || !unfold(false)) store.toggleLeftPanel();
       }},
      {"view.bottomPanel", "Bottom Panel", {}, {}, [&store] { store.toggleBottomPanel(); }},
      {"view.rightPanel",
       "Right Panel",
       {},
       {},
       [&store, unfold = a.unfoldPanel] {
         if (!unfold || !unfold(true)) store.toggleRightPanel();
       }},
      {"view.fullscreen",
       "Fullscreen",
       Shortcut::exactly(Key::F11),
       {},
       [&store] { store.toggleFullscreen(); }},
      {"animation.nextFrame", "Next Frame", Shortcut::exactly(Key::Period), clip,
       orNothing(a.nextFrame)},
      {"animation.previousFrame", "Previous Frame", Shortcut::exactly(Key::Comma), clip,
       orNothing(a.previousFrame)},
      {"animation.loopMode", "Loop Mode", {}, clip, orNothing(a.loopMode)},
      {"animation.reverse", "Reverse", {}, clip, orNothing(a.reverse)},
      {"tools.preferences", "Preferences", {}, {}, a.preferences},
      {"help.shortcuts", "Keyboard Shortcuts", Shortcut::exactly(Key::F1), {}, a.shortcuts},
      {"help.about", "About Ombrix Viewer", {}, {}, a.about},
  };
  // Stops at the first command the table refuses and returns its error; those added before it are
  // not taken out here.
  for (auto& command : commands)
    if (auto added = table.add(std::move(command)); !added) return added;
  return {};
}

ui::KeyPress keyPress(const SDL_Keysym& sym) {
  // Stays None for a key not covered below. The ranges are mapped by offset, so Key must keep its
  // letters, digits, Numpad1 to Numpad9 and F1 to F12 consecutive: SDLK_c is 2 past SDLK_a and
  // gives Key::A + 2. SDL numbers keypad 0 after keypad 9, hence its separate case.
  Key key = Key::None;
  const SDL_Keycode code = sym.sym;
  bool letter = false;
  if (code >= SDLK_a && code <= SDLK_z) {
    key = static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    letter = true;
  } else if (code >= SDLK_0 && code <= SDLK_9) {
    key = static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
  } else if (sym.scancode >= SDL_SCANCODE_KP_1 && sym.scancode <= SDL_SCANCODE_KP_0) {
    // By position: the keypad's keys name other keys while Num Lock is off.
    key =
        sym.scancode == SDL_SCANCODE_KP_0
            ? Key::Numpad0
            : static_cast<Key>(static_cast<int>(Key::Numpad1) + (sym.scancode - SDL_SCANCODE_KP_1));
  } else if (code >= SDLK_F1 && code <= SDLK_F12) {
    key = static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  } else {
    static constexpr std::pair<SDL_Keycode, Key> kOthers[] = {
        {SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Enter},        {SDLK_ESCAPE, Key::Escape},
        {SDLK_TAB, Key::Tab},     {SDLK_BACKSPACE, Key::Backspace}, {SDLK_DELETE, Key::Delete},
        {SDLK_LEFT, Key::Left},   {SDLK_RIGHT, Key::Right},         {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},   {SDLK_PERIOD, Key::Period},       {SDLK_COMMA, Key::Comma},
    };
    for (const auto& [sdl, named] : kOthers)
      if (code == sdl) key = named;
  }
  ui::Modifiers modifiers = 0;
  if (sym.mod & KMOD_CTRL) modifiers |= ui::kCtrl;
  bool shift = (sym.mod & KMOD_SHIFT) != 0;
  // Caps Lock inverts Shift for letters only: with both on, O comes out unshifted, while F1 is
  // unaffected by Caps Lock.
  if (letter && (sym.mod & KMOD_CAPS)) shift = !shift;
  if (shift) modifiers |= ui::kShift;
  if (sym.mod & KMOD_ALT) modifiers |= ui::kAlt;
  return {key, modifiers};
}

}  // namespace ombrix::app
