/*
 * Turns a widget's id and size into an ImGui item with its pointer state, then lays any state the
 * kit previews over the real one. The other helpers trim and upper-case labels and draw the focus
 * ring.
 */
#include "ui/kit/Internal.h"

#include <cctype>

#include "ui/kit/Draw.h"

namespace ombrix::ui::kit::detail {

Item addItem(ImGuiID id, ImVec2 size, bool disabled, ImGuiButtonFlags flags) {
  Item item;
  item.id = id;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  item.rect = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(item.rect);
  item.visible = ImGui::ItemAdd(item.rect, id, nullptr,
                                disabled ? ImGuiItemFlags_Disabled : ImGuiItemFlags_None);
  if (!disabled)
    item.pressed = ImGui::ButtonBehavior(item.rect, id, &item.hovered, &item.held, flags);
  Kit& kit = Kit::current();
  // Each call counts down towards the previewed control, so it runs exactly once per item,
  // disabled ones included. A preview never sets `pressed`.
  const Kit::Preview* preview = kit.takePreview(id);
  if (preview) {
    item.hovered |= preview->hovered || preview->held;
    item.held |= preview->held;
    item.open = preview->open;
  }
  kit.setLastItem(id, preview && (preview->hovered || preview->held));
  return item;
}

std::string_view shownLabel(std::string_view label) {
  // "Save##file" shows "Save", and "##file" shows nothing.
  const auto hashes = label.find("##");
  return hashes == std::string_view::npos ? label : label.substr(0, hashes);
}

std::string upper(std::string_view text) {
  std::string out(text);
  // toupper() is undefined for negative values, hence the unsigned cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void focusRingIfFocused(Kit& kit, const Item& item, float rounding) {
  if (kit.showsFocusRing(item.id))
    focusOutline(drawList(), item.rect.Min, item.rect.Max, rounding, kit.scale());
}

}  // namespace ombrix::ui::kit::detail
