/*
 * Turns shapes into vertices on the caller's draw list, through ImGui's own primitives or, for
 * shadows, as a mesh written by hand. Gradients and the scale, rotate and fade helpers work
 * afterwards on what is already in the buffer: note VtxBuffer.Size, draw, then change everything
 * from that index to the end. Nothing is kept between calls, and later shapes cover earlier ones,
 * so callers draw from back to front.
 */
#include "ui/kit/Draw.h"

#include "imgui/RadialGradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ombrix::ui::kit {
namespace {

// Both ends of an arc are included, so a corner has 9 points and an outline 36, whatever its size
// or radius.
constexpr int kCornerSegments = 8;

// The outline of a rounded rectangle with a fixed number of points per corner, so that
// outlines of different sizes correspond point by point (for gradient rings).
void roundedOutline(std::vector<ImVec2>& out, ImVec2 min, ImVec2 max, float r) {
  out.clear();
  // A 100 x 20 box asking for radius 30 gets 10. At radius 0 a corner's nine points coincide,
  // which keeps the count equal.
  r = std::max(0.0f, std::min({r, (max.x - min.x) / 2, (max.y - min.y) / 2}));
  const ImVec2 centres[4] = {{max.x - r, min.y + r},
                             {max.x - r, max.y - r},
                             {min.x + r, max.y - r},
                             {min.x + r, min.y + r}};
  for (int c = 0; c < 4; ++c) {
    // Starts pointing up for the top right corner; as y grows downwards, rising angles run
    // clockwise on screen, in the order of the centres.
    const double start = -std::numbers::pi / 2 + c * std::numbers::pi / 2;
    for (int i = 0; i <= kCornerSegments; ++i) {
      const double a = start + std::numbers::pi / 2 * i / kCornerSegments;
      out.emplace_back(centres[c].x + r * static_cast<float>(std::cos(a)),
                       centres[c].y + r * static_cast<float>(std::sin(a)));
    }
  }
}

// Standard normal cumulative distribution.
double phi(double x) {
  return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

}  // namespace

// The mesh fills the inside of the shape too, so the shape itself has to be painted after its
// shadow.
void drawShadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow,
                float scale, float opacity) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  std::vector<ImVec2> ring;
  // Last layer first, so that the first one ends on top, as in a CSS shadow list.
  for (int l = shadow.count - 1; l >= 0; --l) {
    const ShadowLayer& layer = shadow.layers[static_cast<std::size_t>(l)];
    const float dx = layer.offsetX * scale, dy = layer.offsetY * scale;
    const float spread = layer.spread * scale;
    // Blur 20 at scale 1.5 gives sigma 15. The floor keeps the rings apart when there is no blur,
    // which leaves a nearly hard edge.
    const float sigma = std::max(layer.blur * scale / 2, 0.01f);
    const ImU32 base = withAlpha(layer.color, opacity);
    // Rings from 2 sigma inside the shape's edge to 2.5 sigma outside, each with the share of
    // the Gaussian-blurred edge it sits at.
    constexpr double kSteps[] = {-2.0, -1.25, -0.75, -0.35, 0.0, 0.35, 0.75, 1.25, 1.75, 2.5};
    constexpr int kRings = static_cast<int>(std::size(kSteps));
    const ImVec2 smin(min.x + dx - spread, min.y + dy - spread);
    const ImVec2 smax(max.x + dx + spread, max.y + dy + spread);
    // Inner rings cannot shrink past the centre.
    const float maxInset = std::min(smax.x - smin.x, smax.y - smin.y) / 2;
    std::vector<ImVec2> rings;
    std::vector<ImU32> colors;
    for (int k = 0; k < kRings; ++k) {
      // With sigma 10 and a shadow 10 px high, the innermost ring wants -20 but stops at -4.99.
      // Rings stopped at the same inset coincide, and the bands between them have no area.
      const float d = std::max(static_cast<float>(kSteps[k] * sigma), -maxInset + 0.01f);
      roundedOutline(ring, ImVec2(smin.x - d, smin.y - d), ImVec2(smax.x + d, smax.y + d),
                     rounding + spread + d);
      rings.insert(rings.end(), ring.begin(), ring.end());
      // The edge itself gets half the layer's alpha, the innermost ring about 98 % and the
      // outermost under 1 %.
      colors.push_back(withAlpha(base, static_cast<float>(phi(-kSteps[k]))));
    }
    const int points = static_cast<int>(ring.size());
    // Centre fan over the innermost ring, then the bands between rings; reserved at once so
    // the indices stay in one vertex block.
    dl->PrimReserve((points - 2) * 3 + (kRings - 1) * points * 6, kRings * points);
    // Read after PrimReserve, which may begin a new vertex block and restart the count, and before
    // PrimWriteVtx, which advances it.
    const auto base0 = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int k = 0; k < kRings; ++k)
      for (int i = 0; i < points; ++i)
        dl->PrimWriteVtx(rings[static_cast<std::size_t>(k * points + i)], uv,
                         colors[static_cast<std::size_t>(k)]);
    // The outline is convex, so a fan from its first point covers it: 34 triangles for 36 points,
    // matching the reserved index count.
    for (int i = 1; i + 1 < points; ++i) {
      dl->PrimWriteIdx(base0);
      dl->PrimWriteIdx(static_cast<ImDrawIdx>(base0 + i));
      dl->PrimWriteIdx(static_cast<ImDrawIdx>(base0 + i + 1));
    }
    for (int k = 0; k + 1 < kRings; ++k)
      for (int i = 0; i < points; ++i) {
        // Wraps from the last point to the first to close the band.
        const int j = (i + 1) % points;
        const auto a = static_cast<ImDrawIdx>(base0 + k * points + i);
        const auto b = static_cast<ImDrawIdx>(base0 + k * points + j);
        const auto c = static_cast<ImDrawIdx>(base0 + (k + 1) * points + j);
        const auto d = static_cast<ImDrawIdx>(base0 + (k + 1) * points + i);
        for (ImDrawIdx idx : {a, b, c, a, c, d}) dl->PrimWriteIdx(idx);
      }
  }
}

void fillRect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color, float rounding) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  rounding = std::min({rounding, (max.x - min.x) / 2, (max.y - min.y) / 2});
  dl->AddRectFilled(min, max, color, rounding);
}

void strokeRect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color, float rounding, float width) {
  if ((color & IM_COL32_A_MASK) == 0 || width <= 0) return;
  // ImGui strokes along the middle of a path, so the path moves in by half the width. The radius
  // shrinks equally to keep the corners concentric: radius 12 and width 2 give 11.
  const float h = width / 2;
  rounding = std::min({rounding, (max.x - min.x) / 2, (max.y - min.y) / 2});
  dl->AddRect(ImVec2(min.x + h, min.y + h), ImVec2(max.x - h, max.y - h), color,
              std::max(rounding - h, 0.0f), 0, width);
}

void linearGradientRect(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, float angleDeg,
                        ImU32 from, ImU32 to) {
  // Filled in white first, so that each vertex's alpha holds only its edge coverage when the
  // gradient replaces the colour.
  const int v0 = dl->VtxBuffer.Size;
  fillRect(dl, min, max, IM_COL32_WHITE, rounding);
  // CSS: the gradient line passes through the centre at the angle and is long enough that the
  // corners reach 0 % and 100 %.
  const double a = angleDeg * std::numbers::pi / 180;
  const double dx = std::sin(a), dy = -std::cos(a);
  const double w = max.x - min.x, h = max.y - min.y;
  // A 200 x 100 box at 90 degrees gives 100, so t runs from 0 at the left edge to 1 at the right.
  // Because t is linear in position, colouring the outline's vertices is enough.
  const double half = (std::abs(w * dx) + std::abs(h * dy)) / 2;
  const double cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
  for (int i = v0; i < dl->VtxBuffer.Size; ++i) {
    ImDrawVert& v = dl->VtxBuffer[i];
    const double t = half > 0 ? ((v.pos.x - cx) * dx + (v.pos.y - cy) * dy) / (2 * half) + 0.5 : 0;
    const ImU32 c = mix(from, to, static_cast<float>(t));
    // Keep the antialiasing fringe's own transparency.
    v.col = withAlpha(c, static_cast<float>((v.col >> IM_COL32_A_SHIFT) & 0xff) / 255.0f);
  }
}

void fadedLine(ImDrawList* dl, ImVec2 min, float width, float height, ImU32 color) {
  // Keeps the colour's red, green and blue at zero alpha; fading to transparent black would darken
  // the line towards its ends.
  const ImU32 clear = color & ~IM_COL32_A_MASK;
  const float mid = min.x + width / 2;
  dl->AddRectFilledMultiColor(min, ImVec2(mid, min.y + height), clear, color, color, clear);
  dl->AddRectFilledMultiColor(ImVec2(mid, min.y), ImVec2(min.x + width, min.y + height), color,
                              clear, clear, color);
}

void radialGlow(ImDrawList* dl, ImVec2 c, float rx, float ry, ImU32 color) {
  imgui::radialGradient(dl, c, rx, ry, color, 64);
}

void focusOutline(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, float scale) {
  // At scale 1 the rectangle grows by 4 px a side and the stroke lies inside that, leaving the 2
  // px gap. Radius 8 becomes 12, so the curves stay parallel.
  const float gap = 2 * scale, width = 2 * scale;
  strokeRect(dl, ImVec2(min.x - gap - width, min.y - gap - width),
             ImVec2(max.x + gap + width, max.y + gap + width), color::kAccent,
             rounding + gap + width, width);
}

void drawBackdrop(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, ImTextureID blurred,
                  ImVec2 uvMin, ImVec2 uvMax, ImU32 fill) {
  rounding = std::min({rounding, (max.x - min.x) / 2, (max.y - min.y) / 2});
  // Without a blurred texture only the fill is drawn.
  if (blurred) dl->AddImageRounded(blurred, min, max, uvMin, uvMax, IM_COL32_WHITE, rounding);
  fillRect(dl, min, max, fill, rounding);
}

void textOnLine(ImDrawList* dl, ImFont* font, float x, float top, float lineHeight, ImU32 color,
                std::string_view text) {
  // A 14 px font on a 20 px line starts 3 px down; a font taller than the line overhangs equally
  // above and below. Rounding to whole pixels afterwards keeps glyphs sharp.
  const float y = top + (lineHeight - font->FontSize) / 2;
  dl->AddText(font, font->FontSize, ImVec2(std::round(x), std::round(y)), color, text.data(),
              text.data() + text.size());
}

ImVec2 measure(ImFont* font, std::string_view text) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text.data(), text.data() + text.size());
}

std::string fitText(ImFont* font, std::string_view text, float width) {
  if (measure(font, text).x <= width) return std::string(text);
  const std::string dots = "\u2026";
  std::size_t n = text.size();
  // Drops one whole character per turn by stepping back over UTF-8 continuation bytes, then
  // measures again with the ellipsis. For "aé" (3 bytes) n goes from 3 to 1, giving "a" and the
  // ellipsis.
  while (n > 0) {
    --n;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
    std::string candidate = std::string(text.substr(0, n)) + dots;
    if (measure(font, candidate).x <= width) return candidate;
  }
  // Even the ellipsis alone is too wide here, so the result can exceed the width.
  return dots;
}

void drawIcon(ImDrawList* dl, ImFont* iconFont, ImVec2 pos, float size, ImU32 color,
              std::string_view glyph) {
  if (glyph.empty()) return;
  // The icon font's em square is the icon's box, so the font size is the icon's size (a size
  // that was not loaded scales the nearest one).
  dl->AddText(iconFont, size, ImVec2(std::round(pos.x), std::round(pos.y)), color, glyph.data(),
              glyph.data() + glyph.size());
}

void drawCheck(ImDrawList* dl, ImVec2 min, float size, ImU32 color, float scale) {
  // Lucide's check, "M20 6 9 17l-5-5" in a 24 box, stroke 2 (scaled to the size).
  const float k = size / 24;
  const ImVec2 pts[] = {{min.x + 20 * k, min.y + 6 * k},
                        {min.x + 9 * k, min.y + 17 * k},
                        {min.x + 4 * k, min.y + 12 * k}};
  // Size 12 at scale 1 gives a 1 px stroke; smaller checks keep that minimum instead of thinning
  // out.
  dl->AddPolyline(pts, 3, color, 0, std::max(2 * k, 1.0f * scale));
}

// Only vertex positions move: clip rectangles already recorded stay where they were.
void scaleVertices(ImDrawList* dl, int firstVertex, ImVec2 centre, float factor) {
  for (int i = firstVertex; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    p = ImVec2(centre.x + (p.x - centre.x) * factor, centre.y + (p.y - centre.y) * factor);
  }
}

void rotateVertices(ImDrawList* dl, int firstVertex, ImVec2 centre, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  for (int i = firstVertex; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    // The offset is copied before p is overwritten, since both new coordinates need the old ones.
    // Positive angles turn clockwise on screen: (1, 0) turned by 90 degrees becomes (0, 1), which
    // is down.
    const ImVec2 d(p.x - centre.x, p.y - centre.y);
    p = ImVec2(centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c);
  }
}

// Repeated fades multiply: 0.5 after 0.4 leaves 0.2 of the original alpha.
void fadeVertices(ImDrawList* dl, int firstVertex, float opacity) {
  if (opacity >= 1) return;
  for (int i = firstVertex; i < dl->VtxBuffer.Size; ++i)
    dl->VtxBuffer[i].col = withAlpha(dl->VtxBuffer[i].col, opacity);
}

}  // namespace ombrix::ui::kit
