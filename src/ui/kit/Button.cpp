/*
 * Draws push buttons in immediate mode: one call lays out the item, reads its input, paints it and
 * reports activation. Both entry points take the same path: the full label gives the ImGui ID,
 * detail::addItem gives the rectangle and pointer state, a target look is picked, and Motion eases
 * the drawn values towards it. The eased values are kept under sub-IDs of the button's ID, so two
 * buttons in one ID scope need different labels. Painting ends by reworking vertices already
 * added, which makes the drawing order matter.
 */
#include "ui/kit/Button.h"

#include <algorithm>

#include "ui/kit/Draw.h"
#include "ui/kit/Internal.h"

namespace ombrix::ui::kit {
namespace {

// Height, padding, radius and width are logical pixels, which button() scales with kit.px.
struct SizeLook {
  float height, padX, text, radius, width;  // width 0: from the content
};

SizeLook sizeLook(ButtonSize size) {
  switch (size) {
    case ButtonSize::Sm:
      return {32, 12, 12, radius::k6, 0};
    case ButtonSize::Lg:
      return {44, 24, 16, radius::k12, 0};
    case ButtonSize::Icon:
      return {36, 0, 14, radius::k8, 36};
    case ButtonSize::IconSm:
      return {32, 0, 12, radius::k6, 32};
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    case ButtonSize::Default:
      break;
  }
  return {36, 16, 14, radius::k8, 0};
}

// The look a button is heading for; each part is eased separately. A colour of 0 has alpha 0, so a
// border of 0 is not seen. `shadow` is a float because easing passes through levels between the
// named ones.
struct Look {
  ImU32 fill, border, text;
  float shadow;  // 0 none, 1 small, 2 medium
};

Look variantLook(ButtonVariant variant, bool hovered) {
  using namespace color;
  switch (variant) {
    case ButtonVariant::Secondary:
      return {hovered ? kSurfaceHover : kSurfaceElevated, hovered ? kBorderHover : kBorder,
              kTextPrimary, 0};
    case ButtonVariant::Ghost:
      // At rest the fill is the hover colour at alpha 0 rather than plain 0, so easing to hover
      // changes the opacity and not the tint.
      return {hovered ? kSurfaceHover : withAlpha(kSurfaceHover, 0), 0,
              hovered ? kTextPrimary : kTextSecondary, 0};
    case ButtonVariant::Outline:
      return {hovered ? kSurfaceElevated : withAlpha(kSurfaceElevated, 0),
              hovered ? kBorderHover : kBorder, hovered ? kTextPrimary : kTextSecondary, 0};
    case ButtonVariant::Destructive:
      return {hovered ? withAlpha(kError, 0.9f) : kError, 0, kWhite, 1};
    case ButtonVariant::Default:
      break;
  }
  return {hovered ? kAccentHover : kAccent, 0, kWhite, hovered ? 2.0f : 1.0f};
}

// Icon and label centred in the rectangle, 8 px apart.
void drawContent(Kit& kit, ImDrawList* dl, const ImRect& r, std::string_view icon,
                 std::string_view label, ImFont* font, float iconSize, ImU32 color) {
  // An empty glyph takes neither room nor gap. At scale 1, a 16 px icon and a 40 px label in a
  // rectangle 100 px wide make 16 + 8 + 40 = 64 px of content, so the icon starts 18 px in and the
  // label 42 px in.
  const std::string glyph = icon.empty() ? std::string() : kit.icon(icon);
  const float gap = !glyph.empty() && !label.empty() ? kit.px(8) : 0;
  const float iconW = glyph.empty() ? 0 : kit.px(iconSize);
  const float textW = label.empty() ? 0 : measure(font, label).x;
  float x = std::round((r.Min.x + r.Max.x - (iconW + gap + textW)) / 2);
  const float cy = (r.Min.y + r.Max.y) / 2;
  if (!glyph.empty()) {
    drawIcon(dl, kit.fonts().icons(iconSize), ImVec2(x, cy - iconW / 2), iconW, color, glyph);
    x += iconW + gap;
  }
  if (!label.empty())
    textOnLine(dl, font, x, cy - font->FontSize / 2, font->FontSize, color, label);
}

}  // namespace

bool button(std::string_view label, const ButtonOptions& options) {
  Kit& kit = Kit::current();
  const std::string_view shown = detail::shownLabel(label);
  const SizeLook s = sizeLook(options.size);
  ImFont* font = kit.font(Weight::Medium, s.text);
  const bool hasIcon = !options.icon.empty();
  float width = s.width;
  // An explicit width wins over the size's fixed one; the content is measured when neither is
  // given. measure() works in scaled pixels, hence the division, as `width` stays logical until
  // kit.px below. At the default size an icon and a 50 px label give 16 + 8 + 50 + 2 * 16 = 106.
  // The 16 and the 8 must match what drawContent uses.
  if (options.width > 0) {
    width = options.width;
  } else if (width == 0) {
    const float content = (hasIcon ? 16 : 0) + (hasIcon && !shown.empty() ? 8 : 0) +
                          (shown.empty() ? 0 : measure(font, shown).x / kit.scale());
    width = content + 2 * s.padX;
  }
  const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
  const detail::Item item = detail::addItem(id, kit.px(ImVec2(width, s.height)), options.disabled);
  if (!options.disabled) kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  // The key route tests `disabled` itself, since activatedByKey is not told of it.
  const bool activated = item.pressed || (!options.disabled && kit.activatedByKey(id));
  // Input is settled before this exit, so a button that is not visible still reports its
  // activation.
  if (!item.visible) return activated;

  ImDrawList* dl = detail::drawList();
  const double now = kit.nowMs();
  const Look look = variantLook(options.variant, item.hovered);
  Motion& m = kit.motion();
  const auto ms = duration::kTransitionMs;
  const ImU32 fill = m.tweenColor(subId(id, "fill"), look.fill, now, ms);
  const ImU32 border = m.tweenColor(subId(id, "border"), look.border, now, ms);
  const ImU32 text = m.tweenColor(subId(id, "text"), look.text, now, ms);
  const float shadowLevel = m.tween(subId(id, "shadow"), look.shadow, now, ms);
  const float pressScale =
      m.tween(subId(id, "scale"),
              item.held && options.variant == ButtonVariant::Default ? 0.98f : 1.0f, now, ms);
  const float r = kit.px(s.radius);
  // Marks where this button's vertices begin: the scale and the fade below rework what was added
  // from here on.
  const int first = dl->VtxBuffer.Size;
  if (shadowLevel > 0) {
    // Cross-fades the two shadows as the level moves. Level 0.5 gives small 0.5 and medium 0,
    // level 1 gives small 1 and medium 0, level 1.5 gives 0.5 of each, and level 2 leaves medium
    // alone at 1.
    const float small = std::clamp(2 - shadowLevel, 0.0f, 1.0f) * std::min(shadowLevel, 1.0f);
    const float medium = std::clamp(shadowLevel - 1, 0.0f, 1.0f);
    if (small > 0)
      drawShadow(dl, item.rect.Min, item.rect.Max, r, shadow::kSmall, kit.scale(), small);
    if (medium > 0)
      drawShadow(dl, item.rect.Min, item.rect.Max, r, shadow::kMedium, kit.scale(), medium);
  }
  fillRect(dl, item.rect.Min, item.rect.Max, fill, r);
  strokeRect(dl, item.rect.Min, item.rect.Max, border, r, kit.px(1));
  drawContent(kit, dl, item.rect, options.icon, shown, font, 16, text);
  scaleVertices(dl, first, item.rect.GetCenter(), pressScale);
  if (options.disabled) fadeVertices(dl, first, 0.4f);
  // Comes after the scale and the fade, so the ring keeps its size and strength while the button
  // shrinks or is dimmed.
  if (kit.showsFocusRing(id)) {
    // A ring of the background colour, then the accent ring around it.
    const float two = kit.px(2);
    strokeRect(dl, ImVec2(item.rect.Min.x - two, item.rect.Min.y - two),
               ImVec2(item.rect.Max.x + two, item.rect.Max.y + two), color::kBackground, r + two,
               two);
    // The radius grows by the same amount as the outset, which keeps the corners of both rings
    // concentric with the button's.
    strokeRect(dl, ImVec2(item.rect.Min.x - 2 * two, item.rect.Min.y - 2 * two),
               ImVec2(item.rect.Max.x + 2 * two, item.rect.Max.y + 2 * two), color::kAccent,
               r + 2 * two, two);
  }
  return activated;
}

bool actionButton(std::string_view label, std::string_view icon, ActionVariant variant,
                  bool active) {
  Kit& kit = Kit::current();
  const std::string_view shown = detail::shownLabel(label);
  const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
  const detail::Item item = detail::addItem(id, ImVec2(kit.availableWidth(), kit.px(36)));
  kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  const bool activated = item.pressed || kit.activatedByKey(id);
  if (!item.visible) return activated;

  using namespace color;
  // The first matching case decides: Primary ignores `active`, and an active button ignores hover.
  // Hover therefore changes just the inactive Default and Danger looks, and Primary's opacity.
  ImU32 fill = kBackground, border = kBorder, text = kTextSecondary;
  if (variant == ActionVariant::Primary) {
    fill = item.hovered ? withAlpha(kAccent, 0.9f) : kAccent;
    border = 0;
    text = kWhite;
  } else if (active && variant == ActionVariant::Danger) {
    fill = palette::kRed500Text;
    border = 0;
    text = kWhite;
  } else if (active) {
    fill = kAccent;
    border = 0;
    text = kWhite;
  } else if (item.hovered) {
    fill = kSurfaceHover;
    text = kTextPrimary;
  }
  ImDrawList* dl = detail::drawList();
  Motion& m = kit.motion();
  const double now = kit.nowMs();
  const auto ms = duration::kTransitionMs;
  fill = m.tweenColor(subId(id, "fill"), fill, now, ms);
  border = m.tweenColor(subId(id, "border"), border, now, ms);
  text = m.tweenColor(subId(id, "text"), text, now, ms);
  const float pressScale = m.tween(subId(id, "scale"), item.held ? 0.98f : 1.0f, now, ms);
  const float r = kit.px(radius::k8);
  const int first = dl->VtxBuffer.Size;
  fillRect(dl, item.rect.Min, item.rect.Max, fill, r);
  strokeRect(dl, item.rect.Min, item.rect.Max, border, r, kit.px(1));
  drawContent(kit, dl, item.rect, icon, shown, kit.font(Weight::Medium, 12), 16, text);
  scaleVertices(dl, first, item.rect.GetCenter(), pressScale);
  detail::focusRingIfFocused(kit, item, r);
  return activated;
}

}  // namespace ombrix::ui::kit
