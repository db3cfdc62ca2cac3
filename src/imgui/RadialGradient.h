// An elliptical radial gradient drawn into an ImGui draw list, shared by the splash card and
// the interface's glows.
#pragma once

#include <imgui.h>

namespace ombrix::imgui {

// `color` at the centre, fading to transparent at the ellipse of radii (radiusX, radiusY).
void radialGradient(ImDrawList* dl, ImVec2 centre, float radiusX, float radiusY, ImU32 color,
                    int segments = 96);

}  // namespace ombrix::imgui
