// The viewport's toolbar: open, the display toggles (grid, wireframe, auto-rotate), the
// environment preset and the view actions, in groups with dividers, tooltips below. It shows the
// state it is given and reports the button pressed; it keeps nothing itself.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace ombrix::ui::frame {

struct ToolbarState {
  bool grid = true;
  bool wireframe = false;
  bool autoRotate = false;
  std::string environment = "dark";
};

enum class ToolbarButton {
  None,
  Open,
  Grid,
  Wireframe,
  AutoRotate,
  Environment,
  ResetView,
  Screenshot
};

// The label the environment button shows for a preset id ("Dark" for an id outside the cycle),
// and its icon.
std::string_view environmentLabel(std::string_view preset);
std::string_view environmentIcon(std::string_view preset);
// The buttons (None: a divider) the toolbar shows over a 3D view `regionWidth` logical pixels
// wide: all of them, or on a narrow view those that fit, the last of the row leaving first.
std::vector<ToolbarButton> toolbarButtonsFitting(float regionWidth);
// The tooltip of a button in the given state.
std::string toolbarTooltip(ToolbarButton button, const ToolbarState& state);

// Draws the toolbar centred at the top of the region (ImGui pixels) with `opacity` and the
// vertical offset of its entrance; returns the button the user pressed. The toolbar is a window
// of its own so the 3D view keeps the pointer everywhere else.
ToolbarButton viewportToolbar(ImVec2 regionMin, ImVec2 regionMax, const ToolbarState& state,
                              float opacity, float offsetY, ImTextureID backdrop,
                              ImVec2 backdropMin, ImVec2 backdropMax);

}  // namespace ombrix::ui::frame
