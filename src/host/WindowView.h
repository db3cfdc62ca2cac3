// A window's interface module: what the host's event loop hands each window's events to and
// asks, once per display refresh while the window is visible, to draw a frame.
#pragma once

#include <SDL.h>

namespace ombrix::host {

class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual void handleEvent(const SDL_Event& event) { (void)event; }
  // Draws into the window's GL context, which is current; the host swaps afterwards.
  virtual void frame(int drawableWidth, int drawableHeight) = 0;
  // Whether the next display refresh must draw: a view whose picture has not changed says no,
  // and the loop then sleeps until an event comes (or a short timeout passes).
  virtual bool wantsFrame() const { return true; }
  // Work the window does between its frames without drawing a picture (a share of a 3D frame
  // that takes several): `hasWork` says whether there is some, `work` does one short share in
  // the window's GL context, which is current. The loop does a share whenever no frame is due,
  // so that a frame asked for by input waits at most for one share.
  virtual bool hasWork() const { return false; }
  virtual void work() {}
};

}  // namespace ombrix::host
