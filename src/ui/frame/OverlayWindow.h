// A borderless, see-through window over part of the viewport, for the viewport's overlays that
// take the pointer: everywhere else the pointer still reaches the 3D view. They lie above the
// application's root window (which never comes to the front); open menus and dialogs take the
// front again every frame.
#pragma once

#include <imgui.h>

namespace ombrix::ui::frame {

// Always pair with ImGui::End(), whatever it returns.
bool beginOverlayWindow(const char* id, ImVec2 min, ImVec2 max, bool scrollWithMouse = false);

// The part of the blurred 3D frame (stored bottom row first) under a rectangle of the region.
struct BackdropUv {
  ImVec2 min, max;
};
BackdropUv backdropUv(ImVec2 regionMin, ImVec2 regionMax, ImVec2 min, ImVec2 max);

}  // namespace ombrix::ui::frame
