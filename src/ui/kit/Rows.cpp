/*
 * Turns numbers into text and draws them on read-only rows, with the label at the left and figures
 * aligned to the right. valueRow and statRow pass their value through formatRowValue and share
 * drawValue; vectorRow instead puts three formatFixed2 texts into boxes. Painting goes straight to
 * the draw list, so the height of a row is reserved separately, by a Dummy or, in statRow, by the
 * item that also tracks hovering.
 */
#include "ui/kit/Rows.h"

#include <cmath>
#include <cstdio>

#include "platform/NumberFormat.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Internal.h"

namespace ombrix::ui::kit {

std::string formatRowValue(const RowValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return formatInteger(*i);
  if (const auto* s = std::get_if<std::string_view>(&value)) return std::string(*s);
  // The other two alternatives have returned by now, so this get cannot throw for them.
  const double d = std::get<double>(value);
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-\u221e" : "\u221e";
  // At most three decimals, trailing zeros dropped, the whole part grouped.
  const double rounded = std::round(d * 1000) / 1000;
  // Near the limit of int64, beyond which the cast below would be undefined. Larger magnitudes
  // show as the smallest or largest integer; this also catches a product above that overflowed to
  // infinity.
  if (std::abs(rounded) >= 9.2e18) return formatInteger(d < 0 ? INT64_MIN : INT64_MAX);
  const auto whole = static_cast<std::int64_t>(std::trunc(rounded));
  // The difference is rarely exact in binary, so it is rounded, not truncated: 1234.568 gives 1234
  // and 568.
  auto thousandths = static_cast<std::int64_t>(std::llround(std::abs(rounded - whole) * 1000));
  // A whole part of zero carries no sign, so -0.5 needs its minus here, while -1.5 gets it from
  // formatting -1. For -0.0001 nothing is left after rounding, and it shows as "0".
  std::string out = (rounded < 0 && whole == 0 && thousandths > 0) ? "-" : "";
  out += formatInteger(whole);
  if (thousandths > 0) {
    char digits[24];
    // Leading zeros hold the place value: 0.05 gives 50, then "050", then "05" once the trailing
    // zero is dropped.
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(thousandths));
    std::string frac(digits);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  return out;
}

std::string formatFixed2(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) value = 0;  // no "-0.00" for negative zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

namespace {

// Value and suffix right-aligned on a line; returns the value's left edge.
void drawValue(Kit& kit, ImDrawList* dl, float right, float top, float line,
               const std::string& value, std::string_view suffix, ImU32 valueColor) {
  ImFont* mono = kit.font(Weight::Normal, 12, Spacing::Normal, Face::Mono);
  ImFont* sans = kit.font(Weight::Normal, 12);
  // Works leftwards from the right edge: with right = 200, a 20 px suffix starts at 180, and a 50
  // px value at 128, ending 2 px before it.
  float x = right;
  if (!suffix.empty()) {
    x -= measure(sans, suffix).x;
    textOnLine(dl, sans, x, top, line, color::kTextMuted, suffix);
    x -= kit.px(2);
  }
  x -= measure(mono, value).x;
  textOnLine(dl, mono, x, top, line, valueColor, value);
}

}  // namespace

void valueRow(std::string_view label, const RowValue& value, std::string_view suffix) {
  Kit& kit = Kit::current();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const float line = kit.px(16), top = pos.y + kit.px(2);
  ImDrawList* dl = detail::drawList();
  textOnLine(dl, kit.font(Weight::Normal, 12), pos.x, top, line, color::kTextMuted, label);
  drawValue(kit, dl, pos.x + width, top, line, formatRowValue(value), suffix, color::kTextPrimary);
  ImGui::Dummy(ImVec2(width, line + kit.px(4)));
}

void statRow(std::string_view label, const RowValue& value, std::string_view icon,
             std::string_view suffix, bool highlight) {
  Kit& kit = Kit::current();
  const float width = kit.availableWidth();
  // The id comes from the label, so rows in one ID scope need different labels to keep their hover
  // fades apart.
  const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
  const detail::Item item = detail::addItem(id, ImVec2(width, kit.px(4 + 16 + 4)));
  // addItem was given the row's size already, so a row out of view can skip its drawing.
  if (!item.visible) return;
  ImDrawList* dl = detail::drawList();
  const ImU32 fill = kit.motion().tweenColor(
      subId(id, "fill"), item.hovered ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0),
      kit.nowMs(), duration::kTransitionMs);
  fillRect(dl, item.rect.Min, item.rect.Max, fill, kit.px(radius::k4));
  const float top = item.rect.Min.y + kit.px(4), line = kit.px(16);
  float x = item.rect.Min.x + kit.px(8);
  if (!icon.empty()) {
    drawIcon(dl, kit.fonts().icons(14), ImVec2(x, top + (line - kit.px(14)) / 2), kit.px(14),
             highlight ? color::kAccent : color::kTextMuted, kit.icon(icon));
    x += kit.px(14 + 8);
  }
  textOnLine(dl, kit.font(Weight::Normal, 12), x, top, line, color::kTextSecondary, label);
  drawValue(kit, dl, item.rect.Max.x - kit.px(8), top, line, formatRowValue(value), suffix,
            highlight ? color::kAccent : color::kTextPrimary);
}

void vectorRow(std::string_view label, double x, double y, double z) {
  Kit& kit = Kit::current();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  ImDrawList* dl = detail::drawList();
  const float boxHeight = kit.px(4 + 16 + 4);
  textOnLine(dl, kit.font(Weight::Normal, 10, Spacing::Wide), pos.x, pos.y, boxHeight,
             color::kTextMuted, detail::upper(label));
  const float left = pos.x + kit.px(64);
  const float gapPx = kit.px(4);
  // After the 64 px label column and two gaps, a 300 px row leaves (300 - 64 - 8) / 3 = 76 px for
  // each box.
  const float boxWidth = (pos.x + width - left - 2 * gapPx) / 3;
  const struct {
    const char* axis;
    ImU32 color;
    double value;
  } boxes[] = {{"X", palette::kRed400Text, x},
               {"Y", palette::kGreen400Text, y},
               {"Z", palette::kBlue400Text, z}};
  ImFont* axisFont = kit.font(Weight::Medium, 10);
  ImFont* mono = kit.font(Weight::Normal, 12, Spacing::Normal, Face::Mono);
  for (int i = 0; i < 3; ++i) {
    // Both edges are rounded from the exact position, so the borders sit on whole pixels and
    // rounding errors do not add up from box to box.
    const float x0 = std::round(left + i * (boxWidth + gapPx));
    const float x1 = std::round(left + i * (boxWidth + gapPx) + boxWidth);
    const ImVec2 min(x0, pos.y), max(x1, pos.y + boxHeight);
    fillRect(dl, min, max, color::kBackground, kit.px(radius::k4));
    strokeRect(dl, min, max, color::kBorder, kit.px(radius::k4), kit.px(1));
    const float top = pos.y + kit.px(4), line = kit.px(16);
    textOnLine(dl, axisFont, x0 + kit.px(6), top, line, boxes[i].color, boxes[i].axis);
    const std::string text = formatFixed2(boxes[i].value);
    // The number is aligned to the right, so one that is too long loses its first characters at
    // the box's edge and stays out of the neighbouring box.
    dl->PushClipRect(min, max, true);
    textOnLine(dl, mono, x1 - kit.px(6) - measure(mono, text).x, top, line, color::kTextPrimary,
               text);
    dl->PopClipRect();
  }
  ImGui::Dummy(ImVec2(width, boxHeight));
}

}  // namespace ombrix::ui::kit
