/*
 * Lays out a centred row of icon buttons over the 3D view, draws it and hands back the button
 * pressed in this frame. The row is a list of Slot values: fittingSlots trims it to the room there
 * is, slotsWidth measures it, and the draw loop in viewportToolbar steps through it with the same
 * constants, so a change to one spacing has to reach both. toolbarButtonsFitting runs the same
 * trimming without drawing, which means its button order must match the list in viewportToolbar.
 * Layout is worked out in logical pixels and turned into screen pixels through Kit.
 */
#include "ui/frame/ViewportToolbar.h"

#include <array>
#include <vector>

#include "ui/frame/OverlayWindow.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Tooltip.h"

namespace ombrix::ui::frame {
namespace {

using namespace ui::kit;

struct EnvironmentRow {
  std::string_view id, label, icon;
};
constexpr EnvironmentRow kEnvironments[] = {
    {"dark", "Dark", "moon"},
    {"studio", "Studio", "sun"},
    {"outdoor", "Outdoor", "sunset"},
    {"custom", "Custom", "sparkles"},
};

// An id that is not in the table falls back to the first row, so the order of kEnvironments
// matters: "dark" has to stay first.
const EnvironmentRow& environmentRow(std::string_view preset) {
  for (const auto& row : kEnvironments)
    if (row.id == preset) return row;
  return kEnvironments[0];
}

constexpr float kButton = 36, kGap = 4, kPadding = 6, kDividerMargin = 4;
// What the toolbar keeps clear on either side of the 3D view, so it never covers a side panel.
constexpr float kSideRoom = 8;

struct Slot {
  ToolbarButton button;  // None: a divider
  std::string_view icon;
};

// Padding at both ends, a gap between neighbours, 36 for a button and 9 for a divider. The full
// row has 7 buttons and 3 dividers: 12 + 9 * 4 + 7 * 36 + 3 * 9 = 327. The list must not be empty,
// because size() - 1 is unsigned.
float slotsWidth(const std::vector<Slot>& slots) {
  float width = 2 * kPadding + static_cast<float>(slots.size() - 1) * kGap;
  for (const Slot& s : slots)
    width += s.button == ToolbarButton::None ? 1 + 2 * kDividerMargin : kButton;
  return width;
}

// The slots that fit `room` logical pixels: buttons go, the last of the row first (every one has
// its key), Open stays; a divider goes with the group it closed.
std::vector<Slot> fittingSlots(std::vector<Slot> slots, float room) {
  // Rebuilds the list without dividers that have lost their purpose: one at the start, one right
  // after another, or any left at the end.
  const auto tidy = [&] {
    std::vector<Slot> out;
    for (const Slot& s : slots) {
      const bool divider = s.button == ToolbarButton::None;
      if (divider && (out.empty() || out.back().button == ToolbarButton::None)) continue;
      out.push_back(s);
    }
    while (!out.empty() && out.back().button == ToolbarButton::None) out.pop_back();
    slots = std::move(out);
  };
  // With room 274 the full 327 loses Screenshot (287), then ResetView together with the divider
  // before it (234), and stops. The size check ends the loop at a single slot, so Open remains
  // even when it is wider than the room.
  while (slotsWidth(slots) > room && slots.size() > 1) {
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
      if (it->button != ToolbarButton::None) {
        // A reverse iterator's base() points one element further on, so the step with next makes
        // it name the button itself. Erasing invalidates the iterators, hence the break straight
        // after.
        slots.erase(std::next(it).base());
        break;
      }
    tidy();
  }
  return slots;
}

}  // namespace

std::vector<ToolbarButton> toolbarButtonsFitting(float regionWidth) {
  std::vector<Slot> slots;
  for (ToolbarButton b :
       {ToolbarButton::Open, ToolbarButton::None, ToolbarButton::Grid, ToolbarButton::Wireframe,
        ToolbarButton::AutoRotate, ToolbarButton::None, ToolbarButton::Environment,
        ToolbarButton::None, ToolbarButton::ResetView, ToolbarButton::Screenshot})
    slots.push_back({b, {}});
  std::vector<ToolbarButton> out;
  // The side room comes off both ends, so all ten slots need a region of 327 + 16 = 343 logical
  // pixels.
  for (const Slot& s : fittingSlots(std::move(slots), regionWidth - 2 * kSideRoom))
    out.push_back(s.button);
  return out;
}

std::string_view environmentLabel(std::string_view preset) {
  return environmentRow(preset).label;
}

std::string_view environmentIcon(std::string_view preset) {
  return environmentRow(preset).icon;
}

std::string toolbarTooltip(ToolbarButton button, const ToolbarState& state) {
  const auto toggle = [](std::string text, bool on) { return on ? text + " - ON" : text; };
  switch (button) {
    case ToolbarButton::Open:
      return "Open file (Ctrl+O)";
    case ToolbarButton::Grid:
      return toggle("Grid (G)", state.grid);
    case ToolbarButton::Wireframe:
      return toggle("Wireframe (W)", state.wireframe);
    case ToolbarButton::AutoRotate:
      return toggle("Auto-rotate (R)", state.autoRotate);
    case ToolbarButton::Environment:
      return "Environment: " + std::string(environmentLabel(state.environment)) + " (E)";
    case ToolbarButton::ResetView:
      return "Reset view (F)";
    case ToolbarButton::Screenshot:
      return "Screenshot (S)";
    case ToolbarButton::None:
      break;
  }
  return {};
}

ToolbarButton viewportToolbar(ImVec2 regionMin, ImVec2 regionMax, const ToolbarState& state,
                              float opacity, float offsetY, ImTextureID backdrop,
                              ImVec2 backdropMin, ImVec2 backdropMax) {
  Kit& kit = Kit::current();
  const std::vector<Slot> all = {{
      {ToolbarButton::Open, "folder-open"},
      {ToolbarButton::None, {}},
      {ToolbarButton::Grid, "grid-3x3"},
      {ToolbarButton::Wireframe, "boxes"},
      {ToolbarButton::AutoRotate, "refresh-cw"},
      {ToolbarButton::None, {}},
      {ToolbarButton::Environment, environmentIcon(state.environment)},
      {ToolbarButton::None, {}},
      {ToolbarButton::ResetView, "rotate-ccw"},
      {ToolbarButton::Screenshot, "camera"},
  }};
  // A narrow 3D view (side panels open on a small window) keeps the buttons that fit.
  const std::vector<Slot> slots =
      fittingSlots(all, (regionMax.x - regionMin.x) / kit.scale() - 2 * kSideRoom);
  const float width = slotsWidth(slots);
  const ImVec2 size = kit.px(ImVec2(width, kButton + 2 * kPadding));
  const float cx = (regionMin.x + regionMax.x) / 2;
  // Whole pixels keep the edges sharp while offsetY moves the toolbar through fractions.
  const ImVec2 min(std::round(cx - size.x / 2), std::round(regionMin.y + kit.px(16) + offsetY));
  const ImVec2 max(min.x + size.x, min.y + size.y);

  ToolbarButton pressed = ToolbarButton::None;
  // Room below for the tooltips, which go to the foreground list anyway.
  beginOverlayWindow("##viewportToolbar", min, max);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Marks where the toolbar's vertices begin, so that the fade at the end covers everything drawn
  // from here on.
  const int first = dl->VtxBuffer.Size;
  const float r = kit.px(14);
  // The shadow falls outside the toolbar's own window: clipped to it, it would leave dark
  // square corners around the rounded ones (plain to see over a light background).
  dl->PushClipRect(regionMin, regionMax, false);
  drawShadow(dl, min, max, r, shadow::kLarge, kit.scale());
  dl->PopClipRect();
  const BackdropUv uv = backdropUv(backdropMin, backdropMax, min, max);
  drawBackdrop(dl, min, max, r, backdrop, uv.min, uv.max, rgb(0x0f0f12, 0xd9));
  strokeRect(dl, min, max, color::kBorder, r, kit.px(1));

  float x = min.x + kit.px(kPadding);
  const float y = min.y + kit.px(kPadding);
  const double now = kit.nowMs();
  for (const Slot& slot : slots) {
    if (slot.button == ToolbarButton::None) {
      // Margin, line, margin and gap add up to 13, the same as slotsWidth counts for a divider and
      // its gap.
      x += kit.px(kDividerMargin);
      const float dy = kit.px((kButton - 24) / 2);
      dl->AddRectFilled(ImVec2(x, y + dy), ImVec2(x + kit.px(1), y + dy + kit.px(24)),
                        color::kBorder);
      x += kit.px(1 + kDividerMargin + kGap);
      continue;
    }
    const bool on = (slot.button == ToolbarButton::Grid && state.grid) ||
                    (slot.button == ToolbarButton::Wireframe && state.wireframe) ||
                    (slot.button == ToolbarButton::AutoRotate && state.autoRotate);
    const ImVec2 bmin(x, y), bmax(x + kit.px(kButton), y + kit.px(kButton));
    ImGui::SetCursorScreenPos(bmin);
    // All buttons share the label "##b". Taking the id from the button, not from its position,
    // keeps a button's colour tweens its own when the row gets shorter.
    ImGui::PushID(static_cast<int>(slot.button));
    if (ImGui::InvisibleButton("##b", kit.px(ImVec2(kButton, kButton)))) pressed = slot.button;
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) kit.setCursor(Cursor::Hand);
    const ImGuiID id = ImGui::GetItemID();
    ImU32 fill = 0, border = 0, icon = color::kTextMuted;
    if (on) {
      fill = rgb(0x6366f1, hovered ? 0x2e : 0x1f);
      border = rgb(0x6366f1, 0x33);
      icon = color::kAccent;
    } else if (hovered) {
      fill = color::kSurfaceHover;
      icon = color::kTextPrimary;
    }
    // Each colour needs its own key under the button's id, or the three tweens would share one
    // state.
    fill = kit.motion().tweenColor(subId(id, "fill"), fill, now, duration::kTransitionMs);
    border = kit.motion().tweenColor(subId(id, "border"), border, now, duration::kTransitionMs);
    icon = kit.motion().tweenColor(subId(id, "icon"), icon, now, duration::kTransitionMs);
    const float br = kit.px(10);
    fillRect(dl, bmin, bmax, fill, br);
    strokeRect(dl, bmin, bmax, border, br, kit.px(1));
    const float is = kit.px(16);
    const ImVec2 ipos(bmin.x + (kit.px(kButton) - is) / 2, bmin.y + (kit.px(kButton) - is) / 2);
    const int iconFirst = dl->VtxBuffer.Size;
    drawIcon(dl, kit.fonts().icons(16), ipos, is, icon, kit.icon(slot.icon));
    // The turn takes in every vertex from iconFirst on, so it has to come right after the icon,
    // before anything else is drawn.
    if (slot.button == ToolbarButton::AutoRotate && state.autoRotate)
      rotateVertices(dl, iconFirst, ImVec2(ipos.x + is / 2, ipos.y + is / 2),
                     anim::spin(now, duration::kSlowSpinMs));
    // Tooltips wait until the toolbar is practically opaque, so none appears over a row still
    // fading.
    if (opacity > 0.99f) tooltip(toolbarTooltip(slot.button, state), Side::Bottom);
    ImGui::PopID();
    x += kit.px(kButton + kGap);
  }
  fadeVertices(dl, first, opacity);
  ImGui::End();
  // Presses on a toolbar less than half visible are dropped.
  return opacity > 0.5f ? pressed : ToolbarButton::None;
}

}  // namespace ombrix::ui::frame
