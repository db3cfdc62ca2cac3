// The rendering backend's badge in the viewport's bottom-left corner: a coloured dot (green with
// a glow for Vulkan, amber for OpenGL) and the backend's name.
#pragma once

#include <imgui.h>

#include <string_view>

namespace ombrix::ui::frame {

void engineStatusBadge(ImDrawList* dl, ImVec2 regionMin, ImVec2 regionMax, std::string_view backend,
                       bool vulkan, float opacity, ImTextureID backdrop);

}  // namespace ombrix::ui::frame
