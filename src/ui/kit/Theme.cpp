/*
 * Holds the arithmetic behind the theme: blending packed colours, letter spacing, easing curves
 * and the style given to ImGui. The functions keep no state of their own; applyTheme overwrites
 * the style it is handed.
 */
#include "ui/kit/Theme.h"

#include <algorithm>
#include <cmath>

namespace ombrix::ui::kit {
namespace {

ImVec4 vec(ImU32 c) {
  return ImGui::ColorConvertU32ToFloat4(c);
}

}  // namespace

ImU32 withAlpha(ImU32 color, float factor) {
  const float a = static_cast<float>((color >> IM_COL32_A_SHIFT) & 0xff) * factor;
  // Clamped so that the result fits its byte and cannot spill into another channel. An alpha of
  // 255 at 0.5 gives 127.5, rounded to 128.
  const auto alpha = static_cast<ImU32>(std::lround(std::clamp(a, 0.0f, 255.0f)));
  return (color & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

ImU32 mix(ImU32 a, ImU32 b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  ImU32 out = 0;
  // Treats the four bytes alike, so the order of the channels does not matter. Going from 0 to 64
  // at t = 0.25 gives 16.
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xff);
    const float cb = static_cast<float>((b >> shift) & 0xff);
    out |= static_cast<ImU32>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

double letterSpacingEm(Spacing spacing) {
  // In em, so relative to the text size: Wider on 10 px text adds 0.5 px.
  switch (spacing) {
    case Spacing::Wide:
      return 0.025;
    case Spacing::Wider:
      return 0.05;
    case Spacing::Widest:
      return 0.08;
    case Spacing::Tight:
      return -0.03;
    case Spacing::Normal:
      break;
  }
  return 0;
}

double CubicBezier::operator()(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Solve x(s) = t for the curve parameter s (Newton, then bisection when the slope vanishes).
  const auto coord = [](double s, double p1, double p2) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  const auto slope = [](double s, double p1, double p2) {
    const double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
  };
  // Newton starts from s = t and usually settles within a few steps.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double dx = slope(s, x1, x2);
    if (std::abs(dx) < 1e-6) break;
    s -= (coord(s, x1, x2) - t) / dx;
  }
  // Newton's answer counts only if it lies in range and hits t. Otherwise bisection takes over,
  // which works because x rises with s while x1 and x2 are within 0..1; 40 halvings narrow s to
  // about 1e-12.
  if (s < 0 || s > 1 || std::abs(coord(s, x1, x2) - t) > 1e-6) {
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 40; ++i) {
      s = (lo + hi) / 2;
      (coord(s, x1, x2) < t ? lo : hi) = s;
    }
  }
  // Can exceed 1 on the way: kEaseOutBack has y1 = 1.56 and overshoots before it settles.
  return coord(s, y1, y2);
}

void applyTheme(ImGuiStyle& style, float scale) {
  // Starts from a fresh style because ScaleAllSizes multiplies in place; without the reset, a
  // second call would scale twice.
  style = ImGuiStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.ChildRounding = 0;
  style.ChildBorderSize = 0;
  style.PopupRounding = radius::k8;
  style.PopupBorderSize = 1;
  style.FramePadding = ImVec2(8, 4);
  style.FrameRounding = radius::k6;
  style.ItemSpacing = ImVec2(0, 0);
  style.ItemInnerSpacing = ImVec2(8, 0);
  style.ScrollbarSize = 6;
  style.ScrollbarRounding = 3;
  style.GrabRounding = 3;
  style.AntiAliasedLines = true;
  style.AntiAliasedFill = true;
  style.ScaleAllSizes(scale);

  auto& c = style.Colors;
  // Colours not set below stay fully transparent, so ImGui's default palette does not show
  // through.
  for (auto& v : c) v = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Text] = vec(color::kTextPrimary);
  c[ImGuiCol_TextDisabled] = vec(color::kTextMuted);
  c[ImGuiCol_WindowBg] = vec(color::kBackground);
  c[ImGuiCol_PopupBg] = vec(color::kSurfaceElevated);
  c[ImGuiCol_Border] = vec(color::kBorder);
  c[ImGuiCol_FrameBg] = vec(color::kBackground);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = vec(color::kBorder);
  c[ImGuiCol_ScrollbarGrabHovered] = vec(color::kTextMuted);
  c[ImGuiCol_ScrollbarGrabActive] = vec(color::kTextMuted);
  c[ImGuiCol_TextSelectedBg] = vec(withAlpha(color::kAccent, 0.35f));
  c[ImGuiCol_Header] = vec(color::kSurfaceHover);
  c[ImGuiCol_HeaderHovered] = vec(color::kSurfaceHover);
  c[ImGuiCol_HeaderActive] = vec(color::kSurfaceHover);
  c[ImGuiCol_NavHighlight] = vec(color::kAccent);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.5f);
}

}  // namespace ombrix::ui::kit
