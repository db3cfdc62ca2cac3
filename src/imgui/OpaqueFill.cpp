#include "imgui/OpaqueFill.h"

#include <epoxy/gl.h>

namespace ombrix::imgui {

void addOpaqueRect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color) {
  const bool opaque = ((color >> IM_COL32_A_SHIFT) & 0xff) == 0xff;
  // The renderer keeps blending on from one command to the next: it is turned back on after.
  if (opaque)
    dl->AddCallback([](const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }, nullptr);
  dl->AddRectFilled(min, max, color);
  if (opaque)
    dl->AddCallback([](const ImDrawList*, const ImDrawCmd*) { glEnable(GL_BLEND); }, nullptr);
}

void beginErasing(ImDrawList* dl) {
  dl->AddCallback(
      [](const ImDrawList*, const ImDrawCmd*) {
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
      },
      nullptr);
}

}  // namespace ombrix::imgui
