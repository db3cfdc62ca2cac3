// An opaque rectangle drawn with blending off. The result is the same as the blended fill (an
// opaque colour replaces what lies under it), but a software rasteriser then neither reads the
// pixels under it nor blends, which matters for the large panels drawn every frame.
#pragma once

#include <imgui.h>

namespace ombrix::imgui {

// Fills [min, max) with `color`; a colour that is not fully opaque is blended as usual.
void addOpaqueRect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color);

// What `dl` draws from here on erases instead of painting: the destination is scaled by one
// minus the drawn alpha, so an opaque shape leaves the window see-through where it lies. Ends
// with `ImDrawCallback_ResetRenderState`.
void beginErasing(ImDrawList* dl);

}  // namespace ombrix::imgui
