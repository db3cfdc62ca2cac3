// The main window's own title bar: logo and product name, the drag region that moves the
// window with the window system's own move loop, a double click that toggles maximized, and the
// minimize, maximize/restore and close buttons. It acts only through the window's control.
#pragma once

#include <imgui.h>

#include "platform/Subscription.h"
#include "platform/WindowControl.h"
#include "ui/frame/PanelLayout.h"

namespace ombrix::ui::frame {

class TitleBar {
 public:
  // Milliseconds and logical pixels within which a second press counts as a double click.
  static constexpr double kDoubleClickMs = 500;
  static constexpr double kDoubleClickSlop = 4;
  static constexpr float kButtonWidth = 38, kButtonHeight = 30, kButtonGap = 2, kPadRight = 8;

  explicit TitleBar(WindowControl& window);
  ~TitleBar();
  TitleBar(const TitleBar&) = delete;
  TitleBar& operator=(const TitleBar&) = delete;

  // Draws the bar into `bar` (logical pixels) of the current ImGui window.
  void draw(const Rect& bar, ImTextureID logo);

  // The window system asks this for every primary press (logical pixels, the window's own
  // clock): true for a press that starts a move. The second press of a double click in the drag
  // region toggles maximized instead and starts nothing.
  bool pressInDragRegion(double x, double y, double nowMs);
  // The bar less its controls group, as last drawn.
  bool inDragRegion(double x, double y) const;
  // The window's width now (logical pixels): a press that comes after a resize and before the
  // next frame finds the controls at the right edge where they will be drawn.
  void followWidth(float width) {
    if (width > bar_.x) bar_.w = width - bar_.x;
  }

  bool isMaximized() const { return maximized_; }
  // The controls group's rectangle and each button's (0 minimize, 1 maximize, 2 close).
  Rect buttonRect(int index) const;

 private:
  void toggleMaximized();

  WindowControl& window_;
  Subscription resized_;
  bool maximized_ = false;
  Rect bar_;
  double lastPressMs_ = -1e9, lastX_ = 0, lastY_ = 0;
  int clicks_ = 0;
};

}  // namespace ombrix::ui::frame
