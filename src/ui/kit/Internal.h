// What the widget files share: the item a widget adds to ImGui's layout and its pointer
// behaviour, and label handling. Not part of the kit's interface.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "ui/kit/Kit.h"

namespace ombrix::ui::kit::detail {

struct Item {
  ImGuiID id = 0;
  ImRect rect;
  bool visible = false;  // not clipped away
  bool hovered = false;
  bool held = false;
  bool pressed = false;  // by the pointer (see Kit::activatedByKey for keys)
  bool open = false;     // previewed open (drop-downs)
};

// Lays out a rectangle of `size` pixels at the cursor and gives it pointer behaviour. A
// disabled item takes its place but ignores the pointer.
Item addItem(ImGuiID id, ImVec2 size, bool disabled = false, ImGuiButtonFlags flags = 0);

// "Label##id": what is shown (up to "##") and the whole text as the id.
std::string_view shownLabel(std::string_view label);
std::string upper(std::string_view text);

inline ImDrawList* drawList() {
  return ImGui::GetWindowDrawList();
}

// The keyboard focus ring of a control with its rounding, when the focus came from keys.
void focusRingIfFocused(Kit& kit, const Item& item, float rounding);

}  // namespace ombrix::ui::kit::detail
