// A dialog card: the panel header (title, icon, close button) over a body that scrolls when it
// is taller than the card; the surface fill, a border, radius 12 and the large shadow, centred on
// the display and kept inside it. Escape and the close button close it.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

namespace ombrix::ui::kit {

// Where the card of a dialog that would be `size` logical pixels lies on a display of
// `display` logical pixels: centred, and no nearer than `kDialogEdge` to its edges.
inline constexpr float kDialogEdge = 24;
ImRect dialogRect(ImVec2 display, ImVec2 size);

// Draws the card while `open`, and begins its body (16 px side padding, 12 px above and
// below); the user's close sets `open` false. Returns whether the body was begun: then call
// endDialog() after drawing it.
bool beginDialog(const char* id, std::string_view title, std::string_view icon, ImVec2 size,
                 bool& open);
void endDialog();

}  // namespace ombrix::ui::kit
