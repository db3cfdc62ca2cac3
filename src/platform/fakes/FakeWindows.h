// Windows for tests: each call is written to a shared journal ("main.show", "splash.close") and
// changes the fake's state the way a window system would.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ListenerList.h"
#include "platform/WindowControl.h"

namespace ombrix {

// State changes take effect at once and on the calling thread. The journal is held by reference
// and must outlive the window. Each journalled call writes its entry before changing state, so
// entries caused by resize listeners come after it.
class FakeWindowControl final : public WindowControl {
 public:
  FakeWindowControl(std::string label, std::vector<std::string>& journal)
      : label_(std::move(label)), journal_(journal) {}

  void show() override { note("show"), visible = true; }
  void hide() override { note("hide"), visible = false; }
  void focus() override { note("focus"), focused = true; }
  // Only sets a flag: the object and its other state remain for inspection, while the registry
  // stops reporting the window as open.
  void close() override { note("close"), closed = true; }
  void minimize() override { note("minimize"), minimized = true; }
  void maximize() override { note("maximize"), setMaximized(true); }
  // Clears both states at once, so a window that was maximized and then minimized returns to its
  // normal size in one call.
  void restore() override {
    note("restore"), minimized = false;
    setMaximized(false);
  }
  void setFullscreen(bool on) override { note(on ? "fullscreen" : "windowed"), fullscreen = on; }
  bool isVisible() const override { return visible; }
  bool isMinimized() const override { return minimized; }
  bool isMaximized() const override { return maximized; }
  bool isFocused() const override { return focused; }
  bool isFullscreen() const override { return fullscreen; }
  // Not journalled; tests can call the stored dragRegion directly.
  void setDragRegion(DragRegion region) override { dragRegion = std::move(region); }
  Subscription onResized(ResizeListener listener) override {
    return listeners_.add(std::move(listener));
  }

  // What the window system does on a size change.
  void resize(int width, int height) { listeners_.notify(width, height); }
  std::size_t resizeListeners() const { return listeners_.size(); }

  bool visible = false, minimized = false, maximized = false, focused = false, fullscreen = false;
  bool closed = false;
  DragRegion dragRegion;

 private:
  void note(const std::string& what) { journal_.push_back(label_ + "." + what); }
  // Listeners hear only real changes: maximizing twice notifies once, with 1920 by 1080, and
  // restoring then reports 1280 by 800. The flag is set first, so a listener that asks
  // isMaximized() gets the new state.
  void setMaximized(bool on) {
    if (maximized == on) return;
    maximized = on;
    resize(on ? 1920 : 1280, on ? 1080 : 800);
  }

  std::string label_;
  std::vector<std::string>& journal_;
  ListenerList<int, int> listeners_;
};

// Owns the fake windows and the one journal they share, so the order of calls across windows can
// be checked.
class FakeWindowRegistry final : public WindowRegistry {
 public:
  // Adding a label again replaces its window and destroys the old one, which leaves earlier
  // references to it dangling. Adding other labels leaves references valid, since each window has
  // its own allocation.
  FakeWindowControl& add(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto& slot = windows_[label];
    slot = std::make_unique<FakeWindowControl>(label, journal);
    return *slot;
  }
  WindowControl* find(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(label));
    return it == windows_.end() || it->second->closed ? nullptr : it->second.get();
  }
  bool isOpen(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(label));
    return it != windows_.end() && !it->second->closed;
  }

  // Declared before windows_, so it is destroyed after the windows that refer to it.
  std::vector<std::string> journal;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<FakeWindowControl>, std::less<>> windows_;
};

}  // namespace ombrix
