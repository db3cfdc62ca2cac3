// Control of one desktop window, as the host and the title bar need it. The host owns the real
// windows (SDL); tests use FakeWindowControl. Calls are made on the event-loop thread.
#pragma once

#include <functional>
#include <string_view>

#include "platform/Subscription.h"

namespace ombrix {

class WindowControl {
 public:
  // Answers whether a point of the window (logical pixels) belongs to the drag region, where a
  // press starts the window system's own move loop.
  using DragRegion = std::function<bool(double x, double y)>;
  using ResizeListener = std::function<void(int width, int height)>;

  virtual ~WindowControl() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  // Raises the window and gives it the keyboard focus.
  virtual void focus() = 0;
  // Closes the window as if the user had closed it.
  virtual void close() = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void restore() = 0;
  virtual void setFullscreen(bool on) = 0;

  virtual bool isVisible() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isFocused() const = 0;
  virtual bool isFullscreen() const = 0;

  virtual void setDragRegion(DragRegion region) = 0;
  // Called after every change of the window's size, maximizing and restoring included.
  virtual Subscription onResized(ResizeListener listener) = 0;
};

// Finds the host's open windows by label. A label that names no open window yields nullptr.
class WindowRegistry {
 public:
  virtual ~WindowRegistry() = default;
  // On the event-loop thread only.
  virtual WindowControl* find(std::string_view label) = 0;
  // From any thread: whether a window with the label is open now.
  virtual bool isOpen(std::string_view label) const = 0;
};

}  // namespace ombrix
