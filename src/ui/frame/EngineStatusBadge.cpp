/*
 * Draws a small pill, one corner of the region, into the caller's draw list: backdrop, border,
 * glowing dot and backend name. At scale 1 a name 40 px wide gives a box of 78 by 32 px.
 */
#include "ui/frame/EngineStatusBadge.h"

#include "ui/frame/OverlayWindow.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"

namespace ombrix::ui::frame {

using namespace ui::kit;

void engineStatusBadge(ImDrawList* dl, ImVec2 regionMin, ImVec2 regionMax, std::string_view backend,
                       bool vulkan, float opacity, ImTextureID backdrop) {
  if (opacity <= 0) return;
  Kit& kit = Kit::current();
  ImFont* font = kit.font(Weight::Medium, 11);
  const float textW = measure(font, backend).x;
  const ImVec2 size(kit.px(12 + 6 + 8 + 12) + textW, kit.px(8 + 16 + 8));
  const ImVec2 min(regionMin.x + kit.px(16), regionMax.y - kit.px(16) - size.y);
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // Taken before the first shape, because the fade at the end scales every vertex from this index
  // on; anything already in the list keeps its own opacity.
  const int first = dl->VtxBuffer.Size;
  const float r = kit.px(10);
  const BackdropUv uv = backdropUv(regionMin, regionMax, min, max);
  drawBackdrop(dl, min, max, r, backdrop, uv.min, uv.max, rgb(0x0f0f12, 0xcc));
  strokeRect(dl, min, max, color::kBorder, r, kit.px(1));
  const ImU32 dot = vulkan ? color::kSuccess : color::kWarning;
  const ImVec2 c(min.x + kit.px(12 + 3), (min.y + max.y) / 2);
  radialGlow(dl, c, kit.px(3 + 8), kit.px(3 + 8), withAlpha(dot, 0.6f));
  dl->AddCircleFilled(c, kit.px(3), dot, 16);
  textOnLine(dl, font, min.x + kit.px(12 + 6 + 8), min.y + kit.px(8), kit.px(16), color::kTextMuted,
             backend);
  fadeVertices(dl, first, opacity);
}

}  // namespace ombrix::ui::frame
