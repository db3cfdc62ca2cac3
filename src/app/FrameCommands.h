// The application frame's commands (the menus' items and their keys) and the translation of
// SDL's key presses into the command table's terms.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/Result.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"

namespace ombrix::app {

// What the frame's commands do outside the store.
struct FrameActions {
  std::function<void()> openModel;   // Ctrl+O: the one-.glb dialog
  std::function<void()> openFiles;   // File > Open: the multi-file dialog
  std::function<void()> reload;      // the last file set again
  std::function<bool()> canReload;   // a file set was opened
  std::function<void()> screenshot;  // S
  std::function<void()> exportView;  // Ctrl+Shift+E: the view as a PNG where the user chooses
  std::function<void()> preferences;
  std::function<void()> shortcuts;  // F1
  std::function<void()> about;
  // The Animation menu's items besides Play/Pause (the viewport's Space): the player bar's own
  // operations, enabled while a clip is selected.
  std::function<bool()> hasClip;
  std::function<void()> nextFrame;      // .
  std::function<void()> previousFrame;  // ,
  std::function<void()> loopMode;
  std::function<void()> reverse;
  // A side panel that the layout folded away for a narrow window comes back (true) rather than
  // being hidden by its View menu item.
  std::function<bool(bool right)> unfoldPanel;
};

Result<void> addFrameCommands(ui::CommandTable& table, OmbrixViewerStore& store,
                              FrameActions actions);

// The key as the command table names it. With Caps Lock on a letter's character is upper case,
// as with Shift, so Ctrl+O with Caps Lock is Ctrl+Shift+O.
ui::KeyPress keyPress(const SDL_Keysym& sym);

}  // namespace ombrix::app
