/*
 * Pins a see-through ImGui window to an exact rectangle and maps such rectangles to texture
 * coordinates in the blurred frame.
 */
#include "ui/frame/OverlayWindow.h"

namespace ombrix::ui::frame {

bool beginOverlayWindow(const char* id, ImVec2 min, ImVec2 max, bool scrollWithMouse) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                           ImGuiWindowFlags_NoFocusOnAppearing;
  if (!scrollWithMouse) flags |= ImGuiWindowFlags_NoScrollWithMouse;
  const bool open = ImGui::Begin(id, nullptr, flags);
  // Begin has already taken these values, so popping now balances the pushes on either result and
  // leaves the caller's widgets their own spacing.
  ImGui::PopStyleVar(3);
  return open;
}

BackdropUv backdropUv(ImVec2 regionMin, ImVec2 regionMax, ImVec2 min, ImVec2 max) {
  const float w = regionMax.x - regionMin.x, h = regionMax.y - regionMin.y;
  if (w <= 0 || h <= 0) return {};
  // v runs upwards: in a region from y 0 to 100, a rectangle from y 20 to 40 gets v 0.8 to 0.6.
  return {ImVec2((min.x - regionMin.x) / w, 1 - (min.y - regionMin.y) / h),
          ImVec2((max.x - regionMin.x) / w, 1 - (max.y - regionMin.y) / h)};
}

}  // namespace ombrix::ui::frame
