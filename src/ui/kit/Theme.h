// The interface's one theme, "dark": colour tokens and palette colours, text sizes, weights,
// letter spacing, corner radii, shadows and animation curves. Draw code takes its colours from
// here, never from literals. Sizes are logical pixels at a display scale of 1.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>

namespace ombrix::ui::kit {

// 0xRRGGBB and an alpha byte, as ImGui packs them.
constexpr ImU32 rgb(std::uint32_t hex, std::uint32_t alpha = 0xff) {
  return IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
}

namespace color {
inline constexpr ImU32 kBackground = rgb(0x09090b);
inline constexpr ImU32 kSurface = rgb(0x0f0f12);
inline constexpr ImU32 kSurfaceElevated = rgb(0x151518);
inline constexpr ImU32 kSurfaceHover = rgb(0x1a1a1e);
inline constexpr ImU32 kBorder = rgb(0x222228);
inline constexpr ImU32 kBorderSubtle = rgb(0x1a1a1f);
inline constexpr ImU32 kBorderHover = rgb(0x2a2a32);
inline constexpr ImU32 kTextPrimary = rgb(0xfafafa);
inline constexpr ImU32 kTextSecondary = rgb(0xa0a0ab);
inline constexpr ImU32 kTextMuted = rgb(0x5c5c66);
inline constexpr ImU32 kTextSubtle = rgb(0x3a3a42);
inline constexpr ImU32 kAccent = rgb(0x6366f1);
inline constexpr ImU32 kAccentHover = rgb(0x818cf8);
inline constexpr ImU32 kAccentGlow = rgb(0x6366f1, 0x40);
inline constexpr ImU32 kAccentSubtle = rgb(0x6366f1, 0x14);
inline constexpr ImU32 kAccentBorder = rgb(0x6366f1, 0x4d);
inline constexpr ImU32 kSuccess = rgb(0x10b981);
inline constexpr ImU32 kSuccessSubtle = rgb(0x10b981, 0x1a);
inline constexpr ImU32 kWarning = rgb(0xf59e0b);
inline constexpr ImU32 kError = rgb(0xef4444);
inline constexpr ImU32 kWhite = rgb(0xffffff);
inline constexpr ImU32 kBlack = rgb(0x000000);
}  // namespace color

// Named colours, converted from their OKLCH definitions to sRGB. Text drawn in some of them
// uses a slightly different value: the ...Text constants.
namespace palette {
inline constexpr ImU32 kRed400 = rgb(0xff6467);
inline constexpr ImU32 kRed400Text = rgb(0xf87171);
inline constexpr ImU32 kRed500 = rgb(0xfb2c36);
inline constexpr ImU32 kRed500Text = rgb(0xef4444);  // fills use it too
inline constexpr ImU32 kOrange400 = rgb(0xff8904);
inline constexpr ImU32 kOrange400Text = rgb(0xfb923c);
inline constexpr ImU32 kOrange500 = rgb(0xff6900);
inline constexpr ImU32 kYellow400 = rgb(0xfdc700);
inline constexpr ImU32 kGreen400 = rgb(0x05df72);
inline constexpr ImU32 kGreen400Text = rgb(0x4ade80);
inline constexpr ImU32 kGreen500 = rgb(0x00c950);
inline constexpr ImU32 kCyan400 = rgb(0x00d3f2);
inline constexpr ImU32 kSky400 = rgb(0x00bcff);
inline constexpr ImU32 kBlue400 = rgb(0x51a2ff);
inline constexpr ImU32 kBlue400Text = rgb(0x60a5fa);
inline constexpr ImU32 kBlue500 = rgb(0x2b7fff);
inline constexpr ImU32 kViolet500 = rgb(0x8e51ff);
inline constexpr ImU32 kPurple400 = rgb(0xc27aff);
inline constexpr ImU32 kPurple400Text = rgb(0xc084fc);
inline constexpr ImU32 kPurple500 = rgb(0xad46ff);
inline constexpr ImU32 kFuchsia500 = rgb(0xe12afb);
inline constexpr ImU32 kPink400 = rgb(0xfb64b6);
inline constexpr ImU32 kSlate800 = rgb(0x1d293d);
inline constexpr ImU32 kSlate900 = rgb(0x0f172b);
inline constexpr ImU32 kGray400 = rgb(0x99a1af);
inline constexpr ImU32 kZinc500 = rgb(0x71717b);
inline constexpr ImU32 kZinc700 = rgb(0x3f3f46);
}  // namespace palette

// The colour with its alpha multiplied by `factor` (0..1).
ImU32 withAlpha(ImU32 color, float factor);
// Channel by channel from a (t = 0) to b (t = 1), alpha included.
ImU32 mix(ImU32 a, ImU32 b, float t);

enum class Weight { Normal = 400, Medium = 500, Semibold = 600, Bold = 700 };
enum class Spacing { Normal, Wide, Wider, Widest, Tight };  // 0, 0.025, 0.05, 0.08, -0.03 em
double letterSpacingEm(Spacing spacing);

struct TextSize {
  float size;
  float lineHeight;
};
inline constexpr TextSize kText12{12, 16};  // the common size
inline constexpr TextSize kText14{14, 20};
inline constexpr TextSize kText16{16, 24};
inline constexpr TextSize kText18{18, 28};
inline constexpr TextSize kText24{24, 32};
// The fixed sizes, set on one line each.
inline constexpr TextSize kText9{9, 12};
inline constexpr TextSize kText10{10, 14};
inline constexpr TextSize kText11{11, 16};

namespace radius {
inline constexpr float k4 = 4, k6 = 6, k8 = 8, k12 = 12;
inline constexpr float kFull = 9999;  // pills and circles: the drawing clamps it to half the height
}  // namespace radius

struct ShadowLayer {
  float offsetX, offsetY, blur, spread;
  ImU32 color;
};
struct Shadow {
  std::array<ShadowLayer, 2> layers;
  int count;
};
namespace shadow {
inline constexpr Shadow kSmall{{{{0, 2, 4, 0, rgb(0, 0x4d)}, {0, 1, 2, 0, rgb(0, 0x66)}}}, 2};
inline constexpr Shadow kMedium{{{{0, 4, 12, 0, rgb(0, 0x66)}, {0, 2, 4, 0, rgb(0, 0x4d)}}}, 2};
inline constexpr Shadow kLarge{{{{0, 8, 24, 0, rgb(0, 0x80)}, {0, 4, 8, 0, rgb(0, 0x4d)}}}, 2};
inline constexpr Shadow kPopup{{{{0, 25, 50, -12, rgb(0, 0x40)}, {}}}, 1};
}  // namespace shadow

// A CSS cubic-bezier timing function: progress (0..1) for elapsed fraction t (0..1).
struct CubicBezier {
  double x1, y1, x2, y2;
  double operator()(double t) const;
};
namespace curve {
inline constexpr CubicBezier kEaseOutExpo{0.16, 1, 0.3, 1};
inline constexpr CubicBezier kEaseOutBack{0.34, 1.56, 0.64, 1};
inline constexpr CubicBezier kDefault{0.4, 0, 0.2, 1};  // colour and opacity transitions
inline constexpr CubicBezier kEaseOut{0, 0, 0.58, 1};
inline constexpr CubicBezier kEaseInOut{0.4, 0, 0.6, 1};
inline constexpr CubicBezier kLinear{0, 0, 1, 1};
}  // namespace curve

namespace duration {
inline constexpr double kTransitionMs = 150;  // colour and opacity
inline constexpr double kFadeInMs = 200;
inline constexpr double kPopInMs = 150;
inline constexpr double kSpinMs = 1000;
inline constexpr double kSlowSpinMs = 8000;
inline constexpr double kPulseMs = 2000;
inline constexpr double kToggleColourMs = 200;
inline constexpr double kTooltipDelayMs = 400;
}  // namespace duration

// The global look ImGui's own items take (scroll bars, pop-up windows, text inputs).
void applyTheme(ImGuiStyle& style, float scale);

}  // namespace ombrix::ui::kit
