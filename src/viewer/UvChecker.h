// The "uv" view mode's texture: a 512 x 512 checker of 8 x 8 magenta and black cells with the
// corner labels "0,0", "1,0", "0,1" and "1,1" in white, bold 40 px sans-serif. Rows top first;
// the renderer shows its top row at v = 1.
#pragma once

#include <filesystem>

#include "engine/Scene.h"

namespace ombrix {

inline constexpr const char* kUvCheckerFont =
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

// Without the font the labels are left out (with a warning); the cells are always there.
engine::Image makeUvChecker(const std::filesystem::path& font = kUvCheckerFont);

}  // namespace ombrix
