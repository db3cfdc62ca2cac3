/*
 * Shows a hint next to the last submitted ImGui item, so a call belongs directly after the control
 * it describes. The hover time decides everything: before the delay it only schedules a wake-up,
 * after it the box is placed, drawn and faded. Nothing is drawn through layout items, so the
 * caller's cursor stays where it was.
 */
#include "ui/kit/Tooltip.h"

#include "ui/kit/Draw.h"
#include "ui/kit/Internal.h"

namespace ombrix::ui::kit {

bool tooltip(std::string_view text, Side side, double delayMs) {
  Kit& kit = Kit::current();
  const ImGuiID control = ImGui::GetItemID();
  // An item without an ID, such as plain text, has nothing to key the hover time on and gets no
  // tooltip.
  if (control == 0) return false;
  const ImGuiID id = subId(control, "tooltip");
  // A previewed hover has rested long enough for the tooltip to be fully shown.
  const double rested = kit.lastItemPreviewed(control) ? delayMs + duration::kFadeInMs
                                                       : kit.hoverTime(id, ImGui::IsItemHovered());
  // The window may have nothing else to draw for: the frames the tooltip needs are asked for.
  if (rested >= 0 && rested < delayMs) kit.wakeAt(kit.nowMs() + (delayMs - rested));
  // With a delay of 500 and a rest of 200, the line above asks for a frame in 300 ms and this one
  // leaves.
  if (rested < delayMs) return false;
  if (rested < delayMs + duration::kFadeInMs) kit.wakeAt(kit.nowMs());

  const ImRect anchor(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImFont* font = kit.font(Weight::Medium, 12);
  const ImVec2 textSize = measure(font, text);
  const ImVec2 size(std::round(textSize.x + kit.px(2 * 10)), std::round(kit.px(16 + 2 * 6)));
  const float gap = kit.px(8);
  ImVec2 min;
  switch (side) {
    case Side::Bottom:
      min = ImVec2(anchor.GetCenter().x - size.x / 2, anchor.Max.y + gap);
      break;
    case Side::Left:
      min = ImVec2(anchor.Min.x - gap - size.x, anchor.GetCenter().y - size.y / 2);
      break;
    case Side::Right:
      min = ImVec2(anchor.Max.x + gap, anchor.GetCenter().y - size.y / 2);
      break;
    case Side::Top:
      min = ImVec2(anchor.GetCenter().x - size.x / 2, anchor.Min.y - gap - size.y);
      break;
  }
  // The size is already rounded, so rounding one corner puts both on whole pixels.
  min = ImVec2(std::round(min.x), std::round(min.y));
  const ImVec2 max(min.x + size.x, min.y + size.y);

  // The foreground list lies over all windows and is not cut off by the panel's clip rectangle.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const int first = dl->VtxBuffer.Size;
  const float r = kit.px(radius::k8);
  drawShadow(dl, min, max, r, shadow::kLarge, kit.scale());
  fillRect(dl, min, max, color::kSurfaceElevated, r);
  strokeRect(dl, min, max, color::kBorder, r, kit.px(1));
  // The pointer: 8 wide, 4 deep, on the edge facing the control, pointing at it.
  const float half = kit.px(4), depth = kit.px(4);
  const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
  // The base sits one pixel inside the box to cover the border there. Corners run clockwise, as
  // ImGui's anti-aliased fills need.
  switch (side) {
    case Side::Top:
      dl->AddTriangleFilled(ImVec2(c.x - half, max.y - kit.px(1)),
                            ImVec2(c.x + half, max.y - kit.px(1)), ImVec2(c.x, max.y + depth),
                            color::kSurfaceElevated);
      break;
    case Side::Bottom:
      dl->AddTriangleFilled(ImVec2(c.x - half, min.y + kit.px(1)), ImVec2(c.x, min.y - depth),
                            ImVec2(c.x + half, min.y + kit.px(1)), color::kSurfaceElevated);
      break;
    case Side::Left:
      dl->AddTriangleFilled(ImVec2(max.x - kit.px(1), c.y - half), ImVec2(max.x + depth, c.y),
                            ImVec2(max.x - kit.px(1), c.y + half), color::kSurfaceElevated);
      break;
    case Side::Right:
      dl->AddTriangleFilled(ImVec2(min.x + kit.px(1), c.y - half),
                            ImVec2(min.x + kit.px(1), c.y + half), ImVec2(min.x - depth, c.y),
                            color::kSurfaceElevated);
      break;
  }
  textOnLine(dl, font, min.x + kit.px(10), min.y + kit.px(6), kit.px(16), color::kTextPrimary,
             text);
  // Covers everything added since `first`, shadow and pointer included.
  fadeVertices(dl, first, anim::fadeIn(rested - delayMs));
  return true;
}

}  // namespace ombrix::ui::kit
