/*
 * Writes a triangle fan straight into the draw list: a centre vertex in full colour and a ring of
 * rim vertices with alpha zero, so that interpolation across the triangles makes the fade.
 */
#include "imgui/RadialGradient.h"

#include <cmath>
#include <numbers>

namespace ombrix::imgui {

void radialGradient(ImDrawList* dl, ImVec2 c, float rx, float ry, ImU32 color, int segments) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  dl->PrimReserve(segments * 3, segments + 1);
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  dl->PrimWriteVtx(c, uv, color);
  for (int i = 0; i < segments; ++i) {
    const double a = 2 * std::numbers::pi * i / segments;
    dl->PrimWriteVtx(ImVec2(c.x + rx * static_cast<float>(std::cos(a)),
                            c.y + ry * static_cast<float>(std::sin(a))),
                     uv, color & ~IM_COL32_A_MASK);
  }
  for (int i = 0; i < segments; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
    // The modulo closes the ring: with 96 segments, the last triangle joins rim vertex 95 to rim
    // vertex 0.
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + (i + 1) % segments));
  }
}

}  // namespace ombrix::imgui
