// The main window's interface module until the application frame arrives: the window filled
// with the background colour #0a0a0b.
#pragma once

#include "host/WindowView.h"

namespace ombrix::host {

class MainView final : public WindowView {
 public:
  void frame(int drawableWidth, int drawableHeight) override;
};

}  // namespace ombrix::host
