// The two dark colours behind everything: the interface theme's background and the dark
// environment's background. Each is written once, as its colour text, and read from there.
#pragma once

#include <string_view>

#include "platform/HexColor.h"

namespace ombrix {

// The theme's `--color-background`: the window and the viewport behind a transparent scene.
inline constexpr std::string_view kThemeBackgroundHex = "#09090b";
inline constexpr Rgb8 kThemeBackground = *readHexColor(kThemeBackgroundHex);

// The "dark" environment's background text (the stored default), also the window's colour
// before the 3D view has drawn.
inline constexpr std::string_view kDarkBackgroundHex = "#0a0a0b";
inline constexpr Rgb8 kDarkBackground = *readHexColor(kDarkBackgroundHex);

}  // namespace ombrix
