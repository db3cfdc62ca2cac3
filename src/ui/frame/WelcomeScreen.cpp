/*
 * Draws the start screen as one scrollable column over an animated background and tells the caller
 * whether the drop zone was clicked. The size of the region picks a WelcomeLayout, the height
 * functions turn it into block heights, and welcomeScreen places the header, drop zone, feature
 * cards and information cards from top to bottom with them. Those heights are added up by hand
 * from the same numbers the drawing code steps by, so both have to change together. Entrances work
 * on finished vertices: a block is drawn in its final place, then the vertices it added are moved
 * and faded.
 */
#include "ui/frame/WelcomeScreen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ui/frame/OverlayWindow.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"

namespace ombrix::ui::frame {
namespace {

using namespace ui::kit;

constexpr ImU32 kViolet = rgb(0x8b5cf6);
constexpr float kColumnWidth = 540;
constexpr double kRiseMs = 600;

// Shifts only what was added to the list since `first`; earlier vertices stay put.
void translateVertices(ImDrawList* dl, int first, float dy) {
  for (int i = first; i < dl->VtxBuffer.Size; ++i) dl->VtxBuffer[i].pos.y += dy;
}

// Opacity and offset of a block rising into place `delayMs` after the screen appeared.
struct Rise {
  float opacity, offset;
};
// With a delay of 100 and 600 ms to run, t is 0 until 100 ms, 0.5 at 400 ms and 1 from 700 ms on.
// The offset shrinks from `distance` to nothing as the opacity grows, both from the same eased
// value.
Rise rise(double shownMs, double delayMs, float distance, double durationMs = kRiseMs) {
  const double t = std::clamp((shownMs - delayMs) / durationMs, 0.0, 1.0);
  const auto p = static_cast<float>(curve::kEaseOutExpo(t));
  return {p, (1 - p) * distance};
}

// The drift of a decorative disc: offsets and scale through three key frames, eased between.
struct Drift {
  ImVec2 offset;
  float scale;
};
// At 10000 ms of a 20000 ms period t is 0.5 and t * 3 is 1.5, so the disc is in the second leg,
// between keys 1 and 2, with 0.5 going into the easing. The first and last keys are equal, so the
// motion has no jump where the period wraps.
Drift drift(double nowMs, double periodMs, bool backwards) {
  double t = std::fmod(nowMs, periodMs) / periodMs;
  if (backwards) t = 1 - t;
  struct Key {
    float x, y, s;
  };
  constexpr Key keys[] = {{0, 0, 1}, {30, -30, 1.05f}, {-20, 20, 0.95f}, {0, 0, 1}};
  // Running backwards, t is exactly 1 at the start of a period, which would give leg 3 and read
  // past the last key; the min holds it at leg 2.
  const int k = std::min(static_cast<int>(t * 3), 2);
  const auto f = static_cast<float>(curve::kEaseInOut(t * 3 - k));
  const Key &a = keys[k], &b = keys[k + 1];
  return {ImVec2(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f), a.s + (b.s - a.s) * f};
}

// A blurred disc: a flat core that falls off over the blur's reach.
void blurredDisc(ImDrawList* dl, ImVec2 c, float r, float blur, ImU32 color) {
  // The wide, stronger glow carries the blur and the narrow one on top fills the core. A radius of
  // 250 with a blur of 80 reaches out to 370.
  radialGlow(dl, c, r + blur * 1.5f, r + blur * 1.5f, withAlpha(color, 0.75f));
  radialGlow(dl, c, r, r, withAlpha(color, 0.35f));
}

void background(ImDrawList* dl, ImVec2 min, ImVec2 max, double nowMs) {
  Kit& kit = Kit::current();
  const float w = max.x - min.x, h = max.y - min.y;
  dl->AddRectFilled(min, max, color::kBackground);
  // The shade: the surface colour in the middle, the background from 70 % of the way to the
  // farthest corner.
  const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
  // An ellipse through the region's corners has radii 1.4142 times the half sizes, and 0.7 of that
  // is where the shade ends: about 495 across for a width of 1000.
  radialGlow(dl, centre, 0.7f * 1.4142f * w / 2, 0.7f * 1.4142f * h / 2, color::kSurface);
  // The glow at the top centre, gone at half its ellipse.
  radialGlow(dl, ImVec2(centre.x, min.y), 0.4f * w, 0.25f * h, rgb(0x6366f1, 0x14));

  // The grid, fading out toward the edges.
  const ImU32 line = withAlpha(color::kTextMuted, 0.025f);
  const float step = kit.px(60), seg = kit.px(20);
  // Distance is measured in half sizes, so 1 is the middle of an edge whatever the aspect ratio.
  // The grid has full strength up to 0.3, half at 0.55 and none from 0.8.
  auto fade = [&](float x, float y) {
    const float dx = (x - centre.x) / (w / 2), dy = (y - centre.y) / (h / 2);
    const float d = std::sqrt(dx * dx + dy * dy);
    return std::clamp(1 - (d - 0.3f) / 0.5f, 0.0f, 1.0f);
  };
  // Lines are cut into short pieces because colour is only interpolated between a rectangle's
  // corners; one piece per line could not follow the fade in the middle.
  for (float x = min.x; x <= max.x; x += step)
    for (float y = min.y; y < max.y; y += seg) {
      const ImU32 a = withAlpha(line, fade(x, y)), b = withAlpha(line, fade(x, y + seg));
      // Skipped only when both ends are fully transparent, so a piece with one visible end is
      // still drawn.
      if (((a | b) & IM_COL32_A_MASK) == 0) continue;
      dl->AddRectFilledMultiColor(ImVec2(x, y), ImVec2(x + kit.px(1), y + seg), a, a, b, b);
    }
  for (float y = min.y; y <= max.y; y += step)
    for (float x = min.x; x < max.x; x += seg) {
      const ImU32 a = withAlpha(line, fade(x, y)), b = withAlpha(line, fade(x + seg, y));
      if (((a | b) & IM_COL32_A_MASK) == 0) continue;
      // The corner colours go clockwise from the top left, so here the left pair takes a and the
      // right pair b, whereas the vertical lines pair top and bottom.
      dl->AddRectFilledMultiColor(ImVec2(x, y), ImVec2(x + seg, y + kit.px(1)), a, b, b, a);
    }

  // Two drifting discs: accent at the top right, violet at the bottom left.
  const Drift d1 = drift(nowMs, 20000, false), d2 = drift(nowMs, 25000, true);
  // The disc's box sticks out 100 past the right edge and 200 above the top, which puts the
  // resting centre 150 inside the right edge and 50 below the top.
  blurredDisc(dl,
              ImVec2(max.x + kit.px(100) - kit.px(250) + kit.px(d1.offset.x),
                     min.y - kit.px(200) + kit.px(250) + kit.px(d1.offset.y)),
              kit.px(250) * d1.scale, kit.px(80), withAlpha(color::kAccent, 0.4f));
  blurredDisc(dl,
              ImVec2(min.x - kit.px(100) + kit.px(200) + kit.px(d2.offset.x),
                     max.y + kit.px(150) - kit.px(200) + kit.px(d2.offset.y)),
              kit.px(200) * d2.scale, kit.px(80), withAlpha(kViolet, 0.4f));
}

void centredText(ImDrawList* dl, ImFont* font, float cx, float top, float line, ImU32 color,
                 std::string_view text) {
  textOnLine(dl, font, cx - measure(font, text).x / 2, top, line, color, text);
}

ImFont* keyCapFont() {
  return Kit::current().font(Weight::Medium, 11, Spacing::Normal, Face::Mono);
}
// Kept apart from keyCap so that callers can measure a row before drawing it.
float keyCapWidth(std::string_view text) {
  Kit& kit = Kit::current();
  return std::max(kit.px(24), measure(keyCapFont(), text).x + kit.px(12));
}

// A key cap at least 24 wide and 22 high; returns its width.
float keyCap(ImDrawList* dl, ImVec2 pos, std::string_view text) {
  Kit& kit = Kit::current();
  ImFont* font = keyCapFont();
  const float tw = measure(font, text).x;
  const float w = keyCapWidth(text);
  const ImVec2 max(pos.x + w, pos.y + kit.px(22));
  fillRect(dl, pos, max, color::kSurface, kit.px(4));
  strokeRect(dl, pos, max, color::kBorder, kit.px(4), kit.px(1));
  textOnLine(dl, font, pos.x + (w - tw) / 2, pos.y, kit.px(22), color::kTextMuted, text);
  return w;
}

struct Feature {
  std::string_view icon, title, description;
};
constexpr std::array<Feature, 4> kFeatures = {{
    {"box", "GLB/glTF", "Full PBR support"},
    {"play", "Animation", "Skeletal & morph"},
    {"palette", "Materials", "PBR rendering"},
    {"camera", "Export", "Screenshot PNG"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kControls = {
    {{"Left drag", "Orbit"}, {"Right drag", "Pan"}, {"Scroll", "Zoom"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kShortcuts = {{
    {"G", "Grid"},
    {"W", "Wireframe"},
    {"R", "Auto-rotate"},
    {"F", "Frame model"},
    {"E", "Environment"},
    {"Space", "Play/Pause"},
}};

// Block heights in logical pixels.
constexpr float kLogoBox = 72, kPillHeight = 6 + 16 + 6 + 2;
// From here on the sums follow the drawing order: padding, content, gaps, padding. The drop zone
// comes to 104, a feature card to 106, the controls card to 130 and the shortcuts card to 138.
constexpr float kDropHeight = 20 + 64 + 20;
constexpr float kFeatureHeight = 12 + 32 + 8 + 18 + 8 + 16 + 12;
constexpr float kControlsHeight = 16 + 16 + 12 + 3 * 18 + 2 * 8 + 16;
constexpr float kShortcutsHeight = 16 + 16 + 12 + 3 * 22 + 2 * 6 + 16;

// Logo, title line, tagline and pill with gaps of 12. With the 40 title that is 72 + 12 + 44 + 12
// + 22 + 12 + 30 = 204.
float headerHeight(const WelcomeLayout& l) {
  return kLogoBox + 12 + l.titleSize * 1.1f + 12 + 22 + 12 + kPillHeight;
}
float featuresHeight(const WelcomeLayout& l) {
  // Rounds up to whole rows; the 4 is the number of entries in kFeatures. Four columns give one
  // row of 106, two columns give two rows and a gap of 10, or 222.
  const int rows = (4 + l.featureColumns - 1) / l.featureColumns;
  return rows * kFeatureHeight + (rows - 1) * (l.featureColumns == 4 ? 12.0f : 10.0f);
}
// Side by side the taller card decides (138); stacked, both count with the gap of 12 between them
// (280).
float infoHeight(const WelcomeLayout& l) {
  return l.infoColumns == 2 ? std::max(kControlsHeight, kShortcutsHeight)
                            : kControlsHeight + 12 + kShortcutsHeight;
}

}  // namespace

// Sizes are logical pixels. Width alone sets the column counts and title size, height alone the
// gaps and top padding, so the two can change independently.
WelcomeLayout welcomeLayout(float width, float height) {
  WelcomeLayout l;
  l.wide = width >= 480;
  l.tall = height >= 700;
  l.fromTop = height <= 580;
  l.blockGap = l.tall ? 32 : 24;
  l.topPadding = l.fromTop ? 32 : 24;
  l.featureColumns = l.wide ? 4 : 2;
  l.infoColumns = l.wide ? 2 : 1;
  l.titleSize = l.wide ? 40 : 32;
  return l;
}

// Four blocks, three gaps, the top padding and 24 at the bottom. A wide, tall view gives 204 + 104
// + 106 + 138 + 96 + 24 + 24 = 696.
float welcomeColumnHeight(const WelcomeLayout& l) {
  return headerHeight(l) + kDropHeight + featuresHeight(l) + infoHeight(l) + 3 * l.blockGap +
         l.topPadding + 24;
}

// In a height of 900 a column of 696 starts at 102 + 24 = 126. When it does not fit, it starts at
// the top padding and the rest is reached by scrolling. A banner inset of 120 would push the start
// to 144, while one of 50 changes nothing.
float welcomeColumnTop(const WelcomeLayout& l, float height, float topInset) {
  const float total = welcomeColumnHeight(l);
  const float top =
      l.fromTop || total > height ? l.topPadding : (height - total) / 2 + l.topPadding;
  // Below the banner's band by the same padding the column keeps from the viewport's top.
  return topInset > 0 ? std::max(top, topInset + l.topPadding) : top;
}

PillLook backendPillLook(bool preferred) {
  if (preferred)
    return {withAlpha(color::kSuccess, 0.08f), withAlpha(color::kSuccess, 0.3f), color::kSuccess,
            true};
  return {withAlpha(color::kWhite, 0.03f), color::kBorder, color::kTextMuted, false};
}

bool welcomeScreen(ImVec2 regionMin, ImVec2 regionMax, const WelcomeInput& in) {
  Kit& kit = Kit::current();
  // Screen pixels per logical pixel. W, H and the layout are logical, and values go to the screen
  // through s or kit.px.
  const float s = kit.px(1);
  const float W = (regionMax.x - regionMin.x) / s, H = (regionMax.y - regionMin.y) / s;
  const WelcomeLayout L = welcomeLayout(W, H);
  bool clicked = false;

  beginOverlayWindow("##welcome", regionMin, regionMax, true);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int first = dl->VtxBuffer.Size;
  background(dl, regionMin, regionMax, in.nowMs);

  // Leaves 24 free on either side once the view is narrower than 588; the inner max keeps a tiny
  // region from giving a negative width.
  const float colW = std::min(kColumnWidth, std::max(W - 48, 0.0f));
  const float top0 = welcomeColumnTop(L, H, in.topInset);
  // The scrolled height: down to the column's bottom padding (further when a banner pushed it).
  const float total = top0 + welcomeColumnHeight(L) - L.topPadding;
  const float scroll = ImGui::GetScrollY();
  const float x0 = regionMin.x + std::round((W - colW) / 2 * s);
  const float cx = x0 + colW * s / 2;
  float y = regionMin.y + top0 * s - scroll;
  // Draws at the current y, then moves and fades just the vertices the callback added, and steps y
  // on by the stated height plus a gap. That height must match what the callback draws, or the
  // next block overlaps or drifts away. Hit areas are not vertices: they sit at the final place
  // during the whole entrance.
  auto block = [&](double delayMs, float heightLogical, auto&& draw) {
    const int v0 = dl->VtxBuffer.Size;
    const Rise r = rise(in.shownMs, delayMs, 30);
    draw(y);
    translateVertices(dl, v0, r.offset * s);
    fadeVertices(dl, v0, r.opacity);
    y += (heightLogical + L.blockGap) * s;
  };

  // Header.
  block(0, headerHeight(L), [&](float top) {
    const ImVec2 bmin(cx - kit.px(kLogoBox / 2), top),
        bmax(cx + kit.px(kLogoBox / 2), top + kit.px(kLogoBox));
    const Shadow glow{{{{0, 8, 32, 0, rgb(0x8b5cf6, 0x40)}, {}}}, 1};
    drawShadow(dl, bmin, bmax, kit.px(20), glow, s);
    if (in.logo)
      dl->AddImageRounded(in.logo, bmin, bmax, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                          kit.px(20));
    // The ring 8 px outside the box, pulsing every 3 s.
    const double phase = std::fmod(in.nowMs, 3000) / 3000;
    // A cosine swing from 0 to 1 at half the period and back, so the pulse joins up where the
    // phase wraps. The ring's half size goes from 44 to 44.88 and its alpha factor from 0.3 to
    // 0.6.
    const auto k = static_cast<float>(0.5 - 0.5 * std::cos(phase * 2 * 3.14159265));
    const float grow = 1 + 0.02f * k;
    const ImVec2 c((bmin.x + bmax.x) / 2, (bmin.y + bmax.y) / 2);
    const float half = (kLogoBox / 2 + 8) * s * grow;
    strokeRect(dl, ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half),
               withAlpha(rgb(0x8b5cf6, 0x4d), 0.3f + 0.3f * k), kit.px(24), kit.px(1));

    float t = top + kit.px(kLogoBox + 12);
    ImFont* title = kit.font(Weight::Bold, L.titleSize, Spacing::Tight);
    ImFont* viewer = kit.font(Weight::Normal, L.titleSize, Spacing::Tight);
    // The two words use different weights, so they are measured separately and centred as one
    // line.
    const float space = measure(viewer, " ").x;
    const float tw = measure(title, "Ombrix").x + space + measure(viewer, "Viewer").x;
    const float line = kit.px(L.titleSize * 1.1f);
    textOnLine(dl, title, cx - tw / 2, t, line, color::kTextPrimary, "Ombrix");
    textOnLine(dl, viewer, cx - tw / 2 + measure(title, "Ombrix").x + space, t, line,
               color::kTextMuted, "Viewer");
    t += line + kit.px(12);
    centredText(dl, kit.font(Weight::Normal, 15), cx, t, kit.px(22), color::kTextMuted,
                "Professional 3D model viewer");
    t += kit.px(22 + 12);

    // The backend pill, growing in from 90 % at 0.3 s.
    const int p0 = dl->VtxBuffer.Size;
    ImFont* pf = kit.font(Weight::Medium, 12);
    const float textW = measure(pf, in.backend).x;
    const PillLook look = backendPillLook(in.vulkan);
    // Padding 12, icon 14, gap 6, the text and padding 12; the sparkles add a gap of 6 and an icon
    // of 12.
    const float pw = kit.px(12 + 14 + 6 + 12) + textW + (look.sparkles ? kit.px(6 + 12) : 0);
    const ImVec2 pmin(std::round(cx - pw / 2), t), pmax(pmin.x + pw, t + kit.px(kPillHeight));
    fillRect(dl, pmin, pmax, look.fill, kit.px(radius::kFull));
    strokeRect(dl, pmin, pmax, look.border, kit.px(radius::kFull), kit.px(1));
    const float ih = (pmax.y - pmin.y - kit.px(14)) / 2;
    drawIcon(dl, kit.fonts().icons(14), ImVec2(pmin.x + kit.px(12), pmin.y + ih), kit.px(14),
             look.ink, kit.icon("cpu"));
    textOnLine(dl, pf, pmin.x + kit.px(12 + 14 + 6), pmin.y, pmax.y - pmin.y, look.ink, in.backend);
    if (look.sparkles)
      drawIcon(dl, kit.fonts().icons(12),
               ImVec2(pmax.x - kit.px(12 + 12), pmin.y + (pmax.y - pmin.y - kit.px(12)) / 2),
               kit.px(12), look.ink, kit.icon("sparkles"));
    // Only the opacity is used, as the distance is 0. The scale starts from it at 0.9 about the
    // pill's centre, and block's own rise and fade then apply to the pill as well.
    const Rise pr = rise(in.shownMs, 300, 0, 400);
    scaleVertices(dl, p0, ImVec2(cx, (pmin.y + pmax.y) / 2), 0.9f + 0.1f * pr.opacity);
    fadeVertices(dl, p0, pr.opacity);
  });

  // The drop zone.
  block(100, kDropHeight, [&](float top) {
    const ImVec2 min(x0, top), max(x0 + colW * s, top + kit.px(kDropHeight));
    ImGui::SetCursorScreenPos(min);
    if (ImGui::InvisibleButton("##dropZone", ImVec2(max.x - min.x, max.y - min.y))) clicked = true;
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) kit.setCursor(Cursor::Hand);
    // h runs between 0 and 1 with the hover and drives every highlight below, so they all come and
    // go together.
    const float h = kit.motion().tween(ImGui::GetItemID(), hovered ? 1.f : 0.f, kit.nowMs(),
                                       duration::kTransitionMs);
    const float r = kit.px(16);
    if (h > 0) {
      const float g = kit.px(6);
      linearGradientRect(dl, ImVec2(min.x - g, min.y - g), ImVec2(max.x + g, max.y + g), r + g, 90,
                         withAlpha(color::kAccent, 0.15f * h), withAlpha(kViolet, 0.15f * h));
    }
    // The surface colour is only 60 % opaque, so the background goes under it; otherwise the hover
    // glow would show through the inside of the zone.
    fillRect(dl, min, max, color::kBackground, r);
    fillRect(dl, min, max, withAlpha(color::kSurface, 0.6f), r);
    strokeRect(dl, min, max, mix(color::kBorder, color::kAccent, h), r, kit.px(1));
    if (h > 0)
      strokeRect(dl, ImVec2(min.x - s, min.y - s), ImVec2(max.x + s, max.y + s),
                 withAlpha(color::kAccent, h), r + s, kit.px(1));

    // The tile with the upload icon.
    const int t0 = dl->VtxBuffer.Size;
    const ImVec2 tmin(min.x + kit.px(20), min.y + kit.px(20));
    const ImVec2 tmax(tmin.x + kit.px(64), tmin.y + kit.px(64));
    fillRect(dl, tmin, tmax, mix(color::kSurfaceElevated, rgb(0x6366f1, 0x1a), h), kit.px(14));
    strokeRect(dl, tmin, tmax, mix(color::kBorder, rgb(0x6366f1, 0x4d), h), kit.px(14), kit.px(1));
    drawIcon(dl, kit.fonts().icons(32), ImVec2(tmin.x + kit.px(16), tmin.y + kit.px(16)),
             kit.px(32), mix(color::kTextMuted, color::kAccent, h), kit.icon("upload"));
    // Has to come before the text is added, since it scales everything drawn since t0.
    scaleVertices(dl, t0, ImVec2((tmin.x + tmax.x) / 2, (tmin.y + tmax.y) / 2), 1 + 0.02f * h);

    const float tx = tmax.x + kit.px(16);
    // Centres the two text lines on the tile: 24 + 4 + 18 = 46 of 64 leaves 9 above.
    const float ty = tmin.y + kit.px(64 - 24 - 4 - 18) / 2;
    ImFont* big = kit.font(Weight::Medium, 16);
    textOnLine(dl, big, tx, ty, kit.px(24), color::kTextPrimary, "Drop 3D model or ");
    const float bx = tx + measure(big, "Drop 3D model or ").x;
    textOnLine(dl, big, bx, ty, kit.px(24), color::kAccent, "browse");
    if (hovered) {
      const float uy = ty + kit.px(24) / 2 + big->FontSize / 2;
      dl->AddRectFilled(ImVec2(bx, uy), ImVec2(bx + measure(big, "browse").x, uy + s),
                        color::kAccent);
    }
    textOnLine(dl, kit.font(Weight::Normal, 13), tx, ty + kit.px(24 + 4), kit.px(18),
               color::kTextMuted, "GLB, glTF, OBJ, STL");

    if (L.wide) {
      // Ctrl + O at the right end.
      ImFont* f = kit.font(Weight::Medium, 11, Spacing::Normal, Face::Mono);
      // The group is aligned to the right, so its full width is needed before the first cap is
      // drawn. These two widths must follow the same rule as keyCapWidth, or the last cap misses
      // the 20 padding.
      const float capO = std::max(kit.px(24), measure(f, "O").x + kit.px(12));
      const float capCtrl = std::max(kit.px(24), measure(f, "Ctrl").x + kit.px(12));
      const float plus = measure(kit.font(Weight::Normal, 12), "+").x;
      float kx = max.x - kit.px(20) - capO - kit.px(4) - plus - kit.px(4) - capCtrl;
      const float ky = (min.y + max.y) / 2 - kit.px(11);
      kx += keyCap(dl, ImVec2(kx, ky), "Ctrl") + kit.px(4);
      textOnLine(dl, kit.font(Weight::Normal, 12), kx, ky, kit.px(22), color::kTextMuted, "+");
      keyCap(dl, ImVec2(kx + plus + kit.px(4), ky), "O");
    }
  });

  // Feature cards.
  block(200, featuresHeight(L), [&](float top) {
    const int cols = L.featureColumns;
    const float gap = kit.px(cols == 4 ? 12 : 10);
    // Shares what the gaps leave: (540 - 36) / 4 = 126 per card in four columns. The gap has to
    // agree with the one in featuresHeight.
    const float cw = (colW * s - gap * static_cast<float>(cols - 1)) / static_cast<float>(cols);
    for (std::size_t k = 0; k < kFeatures.size(); ++k) {
      const Feature& f = kFeatures[k];
      const int col = static_cast<int>(k) % cols, row = static_cast<int>(k) / cols;
      const ImVec2 min(x0 + static_cast<float>(col) * (cw + gap),
                       top + static_cast<float>(row) * (kit.px(kFeatureHeight) + gap));
      const ImVec2 max(min.x + cw, min.y + kit.px(kFeatureHeight));
      const int v0 = dl->VtxBuffer.Size;
      ImGui::SetCursorScreenPos(min);
      ImGui::PushID(static_cast<int>(k));
      // There only for the hover and the tween's id; a click on a card does nothing. The pushed
      // index keeps the equal labels apart.
      ImGui::InvisibleButton("##feature", ImVec2(max.x - min.x, max.y - min.y));
      const float h = kit.motion().tween(ImGui::GetItemID(), ImGui::IsItemHovered() ? 1.f : 0.f,
                                         kit.nowMs(), duration::kTransitionMs);
      ImGui::PopID();
      const float r = kit.px(12);
      fillRect(dl, min, max, withAlpha(color::kWhite, 0.02f + 0.02f * h), r);
      strokeRect(dl, min, max, mix(color::kBorderSubtle, color::kBorder, h), r, kit.px(1));
      const float fcx = (min.x + max.x) / 2;
      float t = min.y + kit.px(12);
      const ImVec2 tmin(fcx - kit.px(16), t), tmax(fcx + kit.px(16), t + kit.px(32));
      fillRect(dl, tmin, tmax, color::kSurfaceElevated, kit.px(8));
      drawIcon(dl, kit.fonts().icons(16), ImVec2(tmin.x + kit.px(8), tmin.y + kit.px(8)),
               kit.px(16), color::kAccent, kit.icon(f.icon));
      t += kit.px(32 + 8);
      centredText(dl, kit.font(Weight::Semibold, 13), fcx, t, kit.px(18), color::kTextPrimary,
                  f.title);
      t += kit.px(18 + 8);
      centredText(dl, kit.font(Weight::Normal, 11), fcx, t, kit.px(16), color::kTextMuted,
                  f.description);
      // The cards follow each other at 250, 300, 350 and 400 ms. This offset adds to the block's
      // own, because block moves the same vertices again after the callback returns.
      const Rise r2 = rise(in.shownMs, 250 + 50 * static_cast<double>(k), 20);
      translateVertices(dl, v0, r2.offset * s);
      fadeVertices(dl, v0, r2.opacity);
    }
  });

  // Information cards.
  block(350, infoHeight(L), [&](float top) {
    const bool two = L.infoColumns == 2;
    const float gap = kit.px(two ? 16 : 12);
    const float cw = two ? (colW * s - gap) / 2 : colW * s;
    // Draws the frame, icon and heading, and returns where the content starts: 16 in from the left
    // and 44 below the top. Its height is logical, whereas min is in screen pixels.
    auto card = [&](ImVec2 min, float height, std::string_view icon, std::string_view title) {
      const ImVec2 max(min.x + cw, min.y + kit.px(height));
      const float r = kit.px(12);
      fillRect(dl, min, max, withAlpha(color::kWhite, 0.02f), r);
      strokeRect(dl, min, max, color::kBorderSubtle, r, kit.px(1));
      drawIcon(dl, kit.fonts().icons(14), ImVec2(min.x + kit.px(16), min.y + kit.px(16 + 1)),
               kit.px(14), color::kTextMuted, kit.icon(icon));
      textOnLine(dl, kit.font(Weight::Semibold, 11, Spacing::Widest), min.x + kit.px(16 + 14 + 8),
                 min.y + kit.px(16), kit.px(16), color::kTextMuted, title);
      return ImVec2(min.x + kit.px(16), min.y + kit.px(16 + 16 + 12));
    };
    ImVec2 p = card(ImVec2(x0, top), kControlsHeight, "mouse-pointer", "CONTROLS");
    ImFont* row = kit.font(Weight::Normal, 12);
    ImFont* rowValue = kit.font(Weight::Medium, 12);
    for (const auto& [action, effect] : kControls) {
      textOnLine(dl, row, p.x, p.y, kit.px(18), color::kTextMuted, action);
      textOnLine(dl, rowValue, x0 + cw - kit.px(16) - measure(rowValue, effect).x, p.y, kit.px(18),
                 color::kTextSecondary, effect);
      p.y += kit.px(18 + 8);
    }
    const ImVec2 second =
        two ? ImVec2(x0 + cw + gap, top) : ImVec2(x0, top + kit.px(kControlsHeight) + gap);
    p = card(second, kShortcutsHeight, "keyboard", "SHORTCUTS");
    // Two columns 16 apart; when a row of the second is wider than its half (a narrow card),
    // the column moves left so that the row still ends inside the card's padding.
    const float content = cw - kit.px(32);
    // Shortcuts fill the rows in pairs, even entries left and odd ones right, so i % 2 names the
    // column and i / 2 the row.
    float widest[2] = {0, 0};
    for (std::size_t i = 0; i < kShortcuts.size(); ++i) {
      const auto& [key, action] = kShortcuts[i];
      const float w = keyCapWidth(key) + kit.px(8) + measure(rowValue, action).x;
      widest[i % 2] = std::max(widest[i % 2], w);
    }
    // With a content width of 176 the second column starts at 96 and has 80 left. If its widest
    // row needs 100 and the first column's 60, it moves to max(68, 76) = 76. Staying 8 clear of
    // the first column takes priority over the right padding.
    float column2 = (content + kit.px(16)) / 2;
    if (column2 + widest[1] > content)
      column2 = std::max(widest[0] + kit.px(8), content - widest[1]);
    for (std::size_t i = 0; i < kShortcuts.size(); ++i) {
      const auto& [key, action] = kShortcuts[i];
      const ImVec2 at(std::round(p.x + (i % 2 ? column2 : 0)),
                      p.y + static_cast<float>(i / 2) * kit.px(22 + 6));
      const float kw = keyCap(dl, at, key);
      textOnLine(dl, rowValue, at.x + kw + kit.px(8), at.y, kit.px(22), color::kTextSecondary,
                 action);
    }
  });

  // The scrollable height of the column.
  ImGui::SetCursorScreenPos(ImVec2(regionMin.x, regionMin.y - scroll));
  ImGui::Dummy(ImVec2(1, std::max(total * s, 1.0f)));
  // Fades the background and all blocks together, after their own entrance fades.
  fadeVertices(dl, first, in.opacity);
  ImGui::End();
  // A click counts only while the screen is more than half visible, so one that is fading out no
  // longer reacts.
  return clicked && in.opacity > 0.5f;
}

}  // namespace ombrix::ui::frame
