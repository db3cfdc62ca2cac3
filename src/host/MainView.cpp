/*
 * Fills the whole drawable with the opaque dark background each frame; the window's GL context
 * must be current.
 */
#include "host/MainView.h"

#include <epoxy/gl.h>

#include "platform/BackgroundColors.h"

namespace ombrix::host {

void MainView::frame(int drawableWidth, int drawableHeight) {
  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(kDarkBackground.red(), kDarkBackground.green(), kDarkBackground.blue(), 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace ombrix::host
