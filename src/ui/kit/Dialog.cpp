#include "ui/kit/Dialog.h"

#include <algorithm>
#include <cmath>

#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Panel.h"

namespace ombrix::ui::kit {
namespace {

// The room around the card for its shadow, inside the dialog's window.
constexpr float kShadowRoom = 32;
constexpr float kHeaderHeight = 40;

}  // namespace

ImRect dialogRect(ImVec2 display, ImVec2 size) {
  const float w = std::max(0.f, std::min(size.x, display.x - 2 * kDialogEdge));
  const float h = std::max(0.f, std::min(size.y, display.y - 2 * kDialogEdge));
  const ImVec2 min(std::round((display.x - w) / 2), std::round((display.y - h) / 2));
  return {min, ImVec2(min.x + w, min.y + h)};
}

bool beginDialog(const char* id, std::string_view title, std::string_view icon, ImVec2 size,
                 bool& open) {
  if (!open) return false;
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  const ImRect logical =
      dialogRect(ImVec2(io.DisplaySize.x / kit.scale(), io.DisplaySize.y / kit.scale()), size);
  const ImVec2 min = kit.px(logical.Min), max = kit.px(logical.Max);
  const float room = kit.px(kShadowRoom);
  ImGui::SetNextWindowPos(ImVec2(min.x - room, min.y - room));
  ImGui::SetNextWindowSize(ImVec2(max.x - min.x + 2 * room, max.y - min.y + 2 * room));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  // Over everything that was there when it opened.
  if (ImGui::IsWindowAppearing()) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float radius = kit.px(radius::k12);
  drawShadow(dl, min, max, radius, shadow::kLarge, kit.scale());
  fillRect(dl, min, max, color::kSurface, radius);

  ImGui::SetCursorScreenPos(min);
  ImGui::BeginGroup();
  kit.pushRightInset(room);
  if (panelHeader(title, icon, {}, true, radius::k12).close) open = false;
  kit.popRightInset();
  ImGui::EndGroup();
  // The border over the header's fill, so that it runs round the whole card.
  strokeRect(dl, min, max, color::kBorder, radius, kit.px(1));

  // Escape closes the dialog, unless a pop-up of its own is open and takes it first.
  const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
  if (escape >= 0 && ImGui::IsKeyPressed(escape, false) &&
      !ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId))
    open = false;

  const float top = min.y + kit.px(kHeaderHeight);
  ImGui::SetCursorScreenPos(ImVec2(min.x + kit.px(1), top));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kit.px(ImVec2(15, 12)));
  // Inside the card's border and clear of its rounded bottom corners.
  ImGui::BeginChild("##body", ImVec2(max.x - min.x - kit.px(2), max.y - top - kit.px(4)), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PopStyleVar();
  return true;
}

void endDialog() {
  // Room under the last line, within the scrolled content.
  ImGui::Dummy(ImVec2(0, Kit::current().px(12)));
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace ombrix::ui::kit
