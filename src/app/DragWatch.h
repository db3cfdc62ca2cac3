// SDL 2 reports a file drop only once it is released; the window system's drag-and-drop
// messages (XDND on X11) say earlier that files are being dragged over the window. This watches
// the native events SDL passes on for those messages.
#pragma once

#include <SDL.h>

#include <optional>

namespace ombrix::app {

class DragWatch {
 public:
  // Asks SDL for the native events of `window`.
  explicit DragWatch(SDL_Window* window);
  // True when a drag entered the window, false when it left or was dropped; nothing for any
  // other event.
  std::optional<bool> dragOver(const SDL_Event& event) const;

 private:
  unsigned long window_ = 0;  // the X window, 0 elsewhere
  unsigned long enter_ = 0, leave_ = 0, drop_ = 0;
};

}  // namespace ombrix::app
