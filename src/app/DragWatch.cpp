/*
 * Turns the X11 drag-and-drop messages that SDL passes on into a yes or no for one window. The
 * constructor looks up the window and message atoms that dragOver compares against; if that fails,
 * window_ stays 0 and dragOver answers nothing.
 */
#include "app/DragWatch.h"

#include <SDL_syswm.h>

namespace ombrix::app {

DragWatch::DragWatch(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version, so it has to be filled in first.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  window_ = info.info.x11.window;
  enter_ = XInternAtom(display, "XdndEnter", False);
  leave_ = XInternAtom(display, "XdndLeave", False);
  drop_ = XInternAtom(display, "XdndDrop", False);
  // SDL 2 leaves these events off by default; without this none would reach dragOver.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

std::optional<bool> DragWatch::dragOver(const SDL_Event& event) const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !window_ || !event.syswm.msg) return std::nullopt;
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& x = msg.msg.x11.event;
  if (x.type != ClientMessage || x.xclient.window != window_) return std::nullopt;
  const auto type = static_cast<unsigned long>(x.xclient.message_type);
  if (type == enter_) return true;
  if (type == leave_ || type == drop_) return false;
#else
  (void)event;
#endif
  return std::nullopt;
}

}  // namespace ombrix::app
