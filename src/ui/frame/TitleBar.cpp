/*
 * Draws the title bar with its three buttons and decides which presses on it move the window. draw
 * stores the bar's rectangle, and buttonRect and the drag tests work from that stored copy, so
 * they describe the last drawn bar until followWidth adjusts its width. Presses in the drag region
 * come through pressInDragRegion, while the buttons are ImGui items handled inside draw. Both
 * routes share toggleMaximized, and after construction the icon's state changes only through the
 * window's resize callback.
 */
#include "ui/frame/TitleBar.h"

#include <imgui_internal.h>

#include <cmath>

#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"

namespace ombrix::ui::frame {

using namespace ui::kit;

TitleBar::TitleBar(WindowControl& window) : window_(window) {
  // The host's window operations answer at once and cannot fail here, so the failure lines of
  // a remote window system never arise.
  maximized_ = window_.isMaximized();
  // The callback captures this, so it must not run once the bar is gone; the subscription is kept
  // as a member.
  resized_ = window_.onResized([this](int, int) { maximized_ = window_.isMaximized(); });
}

TitleBar::~TitleBar() = default;

Rect TitleBar::buttonRect(int index) const {
  const float right = bar_.x + bar_.w - kPadRight;
  // The group is 3 * 38 + 2 * 2 = 118 wide and ends 8 before the bar's right edge: in a bar from 0
  // to 1000 the buttons start at 874, 914 and 954.
  const float groupW = 3 * kButtonWidth + 2 * kButtonGap;
  const float x = right - groupW + static_cast<float>(index) * (kButtonWidth + kButtonGap);
  return {x, bar_.y + (bar_.h - kButtonHeight) / 2, kButtonWidth, kButtonHeight};
}

bool TitleBar::inDragRegion(double x, double y) const {
  if (!bar_.contains(static_cast<float>(x), static_cast<float>(y))) return false;
  const Rect first = buttonRect(0), last = buttonRect(2);
  // One rectangle over all three buttons, so a press in the gap between two of them does not move
  // the window either.
  const Rect group{first.x, first.y, last.x + last.w - first.x, first.h};
  return !group.contains(static_cast<float>(x), static_cast<float>(y));
}

bool TitleBar::pressInDragRegion(double x, double y, double nowMs) {
  if (!inDragRegion(x, y)) return false;
  // Each press is compared with the one before it, not with the first of the sequence: presses at
  // 0, 400 and 800 ms on one spot count 1, 2, 3.
  const bool sequence = nowMs - lastPressMs_ <= kDoubleClickMs &&
                        std::abs(x - lastX_) <= kDoubleClickSlop &&
                        std::abs(y - lastY_) <= kDoubleClickSlop;
  clicks_ = sequence ? clicks_ + 1 : 1;
  lastPressMs_ = nowMs;
  lastX_ = x;
  lastY_ = y;
  if (clicks_ == 1) return true;
  // Third and later clicks of a sequence are left alone.
  if (clicks_ == 2) toggleMaximized();
  return false;
}

void TitleBar::toggleMaximized() {
  // The window's answer now, not the icon's state; the resize that follows updates the icon.
  if (window_.isMaximized())
    window_.restore();
  else
    window_.maximize();
}

void TitleBar::draw(const Rect& bar, ImTextureID logo) {
  bar_ = bar;
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = kit.px(ImVec2(bar.x, bar.y)),
               max = kit.px(ImVec2(bar.x + bar.w, bar.y + bar.h));
  dl->AddRectFilled(min, max, rgb(0x0f0f12, 0xf2));
  dl->AddRectFilled(ImVec2(min.x, max.y - kit.px(1)), max, color::kBorder);

  // Title group: the logo fitted into 18 x 18, then the product name, 10 apart.
  const float cy = (min.y + max.y) / 2;
  float x = min.x + kit.px(16);
  const float logoSize = kit.px(18);
  if (logo)
    dl->AddImage(logo, ImVec2(x, cy - logoSize / 2), ImVec2(x + logoSize, cy + logoSize / 2));
  // Advances without a logo too, so the name keeps its place.
  x += logoSize + kit.px(10);
  ImFont* font = kit.font(Weight::Medium, 13);
  textOnLine(dl, font, x, cy - font->FontSize / 2, font->FontSize, color::kTextSecondary,
             "Ombrix Viewer");

  struct ButtonSpec {
    const char* id;
    const char* icon;
    float iconSize;
  };
  const ButtonSpec specs[3] = {
      {"##minimize", "minus", 14},
      {"##maximize", maximized_ ? "square" : "maximize-2", maximized_ ? 12.f : 14.f},
      {"##close", "x", 14}};
  const double now = kit.nowMs();
  // Other parts of the same window have buttons of the same names (the player bar's minimize):
  // the bar's own scope keeps each button's press its own.
  ImGui::PushID("titleBar");
  for (int i = 0; i < 3; ++i) {
    const Rect r = buttonRect(i);
    const ImRect box(kit.px(ImVec2(r.x, r.y)), kit.px(ImVec2(r.x + r.w, r.y + r.h)));
    const ImGuiID id = ImGui::GetID(specs[i].id);
    ImGui::ItemSize(box);
    if (!ImGui::ItemAdd(box, id)) continue;
    bool hovered = false, held = false;
    const bool pointerPressed = ImGui::ButtonBehavior(box, id, &hovered, &held);
    kit.focusable(id);
    const bool activated = pointerPressed || kit.activatedByKey(id);
    if (hovered) kit.setCursor(Cursor::Hand);
    const bool close = i == 2;
    // The resting fill is the hover colour at alpha 0, so the fade does not pass through another
    // colour.
    const ImU32 fillTarget = hovered ? (close ? rgb(0xe81123) : color::kSurfaceHover)
                                     : withAlpha(close ? rgb(0xe81123) : color::kSurfaceHover, 0);
    const ImU32 iconTarget =
        hovered ? (close ? color::kWhite : color::kTextPrimary) : color::kTextMuted;
    const ImU32 fill =
        kit.motion().tweenColor(subId(id, "fill"), fillTarget, now, duration::kTransitionMs);
    const ImU32 ink =
        kit.motion().tweenColor(subId(id, "ink"), iconTarget, now, duration::kTransitionMs);
    const float scale =
        kit.motion().tween(subId(id, "scale"), held ? 0.95f : 1.f, now, duration::kTransitionMs);
    // Marks the button's first vertex, so that the press scale below covers fill and icon; the
    // focus outline is drawn later and keeps its size.
    const int first = dl->VtxBuffer.Size;
    fillRect(dl, box.Min, box.Max, fill, kit.px(6));
    const float s = kit.px(specs[i].iconSize);
    const ImVec2 c = box.GetCenter();
    drawIcon(dl, kit.fonts().icons(specs[i].iconSize),
             ImVec2(std::round(c.x - s / 2), std::round(c.y - s / 2)), s, ink,
             kit.icon(specs[i].icon));
    if (scale != 1) scaleVertices(dl, first, c, scale);
    if (kit.showsFocusRing(id)) focusOutline(dl, box.Min, box.Max, kit.px(6), kit.scale());
    if (!activated) continue;
    if (i == 0) window_.minimize();
    if (i == 1) toggleMaximized();
    if (i == 2) window_.close();
  }
  ImGui::PopID();
}

}  // namespace ombrix::ui::frame
