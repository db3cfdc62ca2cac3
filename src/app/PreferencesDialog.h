// Tools > Preferences: the interface scale, the 3D view's anti-aliasing and resetting every
// setting, which asks first. The dialog shows the store's preferences and changes only the
// store; the main window applies what changed.
#pragma once

#include <functional>

#include "state/OmbrixViewerStore.h"

namespace ombrix::app {

class PreferencesDialog {
 public:
  explicit PreferencesDialog(OmbrixViewerStore& store) : store_(store) {}

  void open() {
    open_ = true;
    confirming_ = false;
  }
  bool isOpen() const { return open_; }
  bool confirming() const { return confirming_; }

  // Draws the dialog, centred on the display, while it is open; `afterReset` runs once the
  // settings went back to their defaults.
  void draw(const std::function<void()>& afterReset);

 private:
  static constexpr float kWidth = 360;  // logical pixels

  OmbrixViewerStore& store_;
  float bodyHeight_ = 0;  // the card's height last frame, in drawable pixels
  bool open_ = false;
  bool confirming_ = false;
};

}  // namespace ombrix::app
