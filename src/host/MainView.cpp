#include "host/MainView.h"

#include <epoxy/gl.h>

namespace ombrix::host {

void MainView::frame(int drawableWidth, int drawableHeight) {
  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(0x0a / 255.f, 0x0a / 255.f, 0x0b / 255.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace ombrix::host
