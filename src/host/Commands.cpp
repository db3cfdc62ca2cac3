#include "host/Commands.h"

#include <algorithm>
#include <iterator>

namespace ombrix::host {
namespace {

Result<void> loopEnded() {
  return Result<void>::failure(std::string(kLoopEndedError));
}

// The granted operations, by the names the interface modules use.
constexpr std::string_view kGranted[] = {
    // the title bar
    "is_maximized", "minimize", "maximize", "unmaximize", "toggle_maximize", "close",
    "start_dragging", "internal_toggle_maximize", "listen", "unlisten", "emit",
    // available, not used by the interface
    "show", "hide", "set_focus", "title", "theme", "inner_size", "outer_size", "inner_position",
    "outer_position", "scale_factor", "is_fullscreen", "is_minimized", "is_focused", "is_decorated",
    "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
    "is_always_on_top", "current_monitor", "primary_monitor", "available_monitors",
    "cursor_position", "get_all_windows", "app_name", "app_version", "app_identifier",
    "path_resolve", "image_from_bytes", "menu_new", "tray_new", "open_url", "reveal_item_in_dir"};

}  // namespace

Result<void> finishSplash(WindowRegistry& windows, LoopPoster& loop) {
  if (windows.isOpen("main")) {
    if (!loop.post([&windows] {
          if (auto* main = windows.find("main")) main->show();
        }))
      return loopEnded();
    if (!loop.post([&windows] {
          auto* main = windows.find("main");
          if (main && main->isVisible() && !main->isMinimized() && !main->isFocused())
            main->focus();
        }))
      return loopEnded();
  }
  if (windows.isOpen("splash")) {
    if (!loop.post([&windows] {
          if (auto* splash = windows.find("splash")) splash->close();
        }))
      return loopEnded();
  }
  return {};
}

CommandDispatcher::~CommandDispatcher() {
  std::vector<std::thread> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) t.join();
}

void CommandDispatcher::invoke(std::string_view name, Reply reply) {
  // Compared as a whole, byte for byte: no prefix, suffix or case variant.
  if (name != kFinishSplash) {
    reply(Result<void>::failure("Command " + std::string(name) + " not found"));
    return;
  }
  std::lock_guard lock(mutex_);
  tasks_.emplace_back([this, reply = std::move(reply)] { reply(finishSplash_()); });
}

bool WindowGate::isGranted(std::string_view operation) {
  return std::find(std::begin(kGranted), std::end(kGranted), operation) != std::end(kGranted);
}

Result<void> WindowGate::check(std::string_view label, std::string_view operation) const {
  if (!coversWindow(label) || !isGranted(operation))
    return Result<void>::failure("Command " + std::string(operation) + " not allowed by ACL");
  return {};
}

Result<bool> WindowGate::perform(std::string_view label, std::string_view operation) {
  if (auto granted = check(label, operation); !granted)
    return Result<bool>::failure(granted.error());
  WindowControl* window = windows_.find(label);
  if (!window) return Result<bool>::failure("window not found");
  const std::string_view op = operation;
  if (op == "is_maximized") return window->isMaximized();
  if (op == "is_minimized") return window->isMinimized();
  if (op == "is_fullscreen") return window->isFullscreen();
  if (op == "is_focused") return window->isFocused();
  if (op == "is_visible") return window->isVisible();
  if (op == "minimize") {
    window->minimize();
  } else if (op == "maximize") {
    window->maximize();
  } else if (op == "unmaximize") {
    window->restore();
  } else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
    window->isMaximized() ? window->restore() : window->maximize();
  } else if (op == "close") {
    window->close();
  } else if (op == "show") {
    window->show();
  } else if (op == "hide") {
    window->hide();
  } else if (op == "set_focus") {
    window->focus();
  } else if (op == "start_dragging") {
    // The move loop starts from the window system itself: a press inside the drag region the
    // window was given (WindowControl::setDragRegion) begins it.
  } else {
    return Result<bool>::failure("Command " + std::string(op) + " is not a window operation");
  }
  return true;
}

}  // namespace ombrix::host
