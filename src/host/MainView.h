// The main window's interface module until the application frame arrives: the window filled
// with the dark background colour (see platform/BackgroundColors.h).
#pragma once

#include "host/WindowView.h"

namespace ombrix::host {

class MainView final : public WindowView {
 public:
  void frame(int drawableWidth, int drawableHeight) override;
};

}  // namespace ombrix::host
