/*
 * Turns a held mouse button on the bar's grab zone into drag distances, measuring each from the
 * pointer position stored at the press or at the last report.
 */
#include "ui/frame/PanelResizer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"

namespace ombrix::ui::frame {

using namespace ui::kit;

std::optional<double> PanelResizer::draw(const char* id, const Rect& bar) {
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  const Rect zone = grabZone(bar);
  const ImRect box(kit.px(ImVec2(zone.x, zone.y)),
                   kit.px(ImVec2(zone.x + zone.w, zone.y + zone.h)));
  const ImGuiID gid = ImGui::GetID(id);
  if (!ImGui::ItemAdd(box, gid)) return std::nullopt;
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(box, gid, &hovered, &held,
                        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                            ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_PressedOnClick);
  std::optional<double> movement;
  // The first held frame only stores the position, so the press itself reports no movement.
  if (held && !dragging_) {
    dragging_ = true;
    remembered_ = io.MousePos.x;
  } else if (held && io.MousePos.x != remembered_) {
    // The stored position is in ImGui pixels and the result in logical ones: at scale 1.5, a move
    // from 300 to 330 reports 20.
    movement = (io.MousePos.x - remembered_) / kit.scale();
    remembered_ = io.MousePos.x;
  } else if (!held) {
    dragging_ = false;
  }
  if (hovered || dragging_) kit.setCursor(Cursor::ColumnResize);
  // At rest the accent keeps its hue with alpha 0, so only the opacity changes.
  const ImU32 fill = kit.motion().tweenColor(
      subId(gid, "fill"),
      hovered || dragging_ ? withAlpha(color::kAccent, 0.5f) : withAlpha(color::kAccent, 0),
      kit.nowMs(), duration::kTransitionMs);
  ImGui::GetWindowDrawList()->AddRectFilled(kit.px(ImVec2(bar.x, bar.y)),
                                            kit.px(ImVec2(bar.x + bar.w, bar.y + bar.h)), fill);
  return movement;
}

}  // namespace ombrix::ui::frame
