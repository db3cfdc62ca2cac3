// The program's identity and its window table: "main" (hidden until the splash hands over) and
// "splash". Fixed at build time; sizes are logical pixels.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/GraphicsBackend.h"

namespace ombrix::host {

struct AppIdentity {
  std::string_view productName;
  std::string_view version;
  std::string_view identifier;
  std::string_view company;
};

inline constexpr AppIdentity kIdentity{"Ombrix Viewer", "0.1.0", "com.ombrix.viewer", "ombrix"};

// What every window draws with (its context is made for this backend).
inline constexpr GraphicsBackend kWindowBackend = GraphicsBackend::OpenGL;

struct WindowRow {
  std::string_view label;
  std::string_view title;
  double width;
  double height;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  bool center;
  bool visible;
  bool resizable;
  bool maximizable;
  bool minimizable;
  bool closable;
  bool decorations;
  bool transparent;
  bool shadow;
  bool alwaysOnTop;
  bool skipTaskbar;
  bool focus;
};

// In creation order.
inline constexpr std::array<WindowRow, 2> kWindowTable{{
    {.label = "main",
     .title = "Ombrix Viewer",
     .width = 1280,
     .height = 800,
     .minWidth = 800,
     .minHeight = 600,
     .center = true,
     .visible = false,
     .resizable = true,
     .maximizable = true,
     .minimizable = true,
     .closable = true,
     .decorations = false,
     .transparent = true,
     .shadow = true,
     .alwaysOnTop = false,
     .skipTaskbar = false,
     .focus = true},
    {.label = "splash",
     .title = "Ombrix Viewer",
     .width = 480,
     .height = 320,
     .minWidth = std::nullopt,
     .minHeight = std::nullopt,
     .center = true,
     .visible = true,
     .resizable = false,
     .maximizable = true,
     .minimizable = true,
     .closable = true,
     .decorations = false,
     .transparent = true,
     .shadow = true,
     .alwaysOnTop = true,
     .skipTaskbar = true,
     .focus = true},
}};

}  // namespace ombrix::host
