/*
 * Draws a clickable header that shows or hides the content after it, and a line that ends the
 * section. Both begin functions share beginSection, which flips the stored open flag, draws the
 * header and pushes a record on a per-thread stack; endSection pops that record to learn what to
 * undo. Sections can nest, but each begin needs its endSection, even when it returned false.
 */
#include "ui/kit/Sections.h"

#include <vector>

#include "ui/kit/Draw.h"
#include "ui/kit/Internal.h"

namespace ombrix::ui::kit {
namespace {

// What endSection must know about its header; the caller passes nothing back.
struct OpenSection {
  bool open;
  bool stat;
  float width;
};
std::vector<OpenSection>& sections() {
  static thread_local std::vector<OpenSection> stack;
  return stack;
}

bool beginSection(std::string_view title, std::string_view icon, bool defaultOpen, bool stat) {
  Kit& kit = Kit::current();
  const ImGuiID id = ImGui::GetID(title.data(), title.data() + title.size());
  // Pushed after the header's own id was made, and popped in endSection whether the section is
  // open or not. It keeps equal names in different sections apart.
  ImGui::PushID(static_cast<int>(id));
  bool& open = kit.localFlag(subId(id, "open"), defaultOpen);
  const float width = kit.availableWidth();
  // Header: 6 px vertical padding around a 16 px line (12 px text), 8 px horizontal padding.
  const detail::Item item = detail::addItem(id, ImVec2(width, kit.px(6 + 16 + 6)));
  kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  // The flag is a reference into the Kit's storage, so this toggle lasts. It happens before the
  // drawing, so the chevron, the body and the return value agree in the same frame.
  if (item.pressed || kit.activatedByKey(id)) open = !open;
  if (item.visible) {
    ImDrawList* dl = detail::drawList();
    const ImU32 fill = kit.motion().tweenColor(
        subId(id, "fill"), item.hovered ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0),
        kit.nowMs(), duration::kTransitionMs);
    fillRect(dl, item.rect.Min, item.rect.Max, fill, 0);
    float x = item.rect.Min.x + kit.px(8);
    const float top = item.rect.Min.y + kit.px(6), line = kit.px(16);
    drawIcon(dl, kit.fonts().icons(12), ImVec2(x, top + (line - kit.px(12)) / 2), kit.px(12),
             color::kTextMuted, kit.icon(open ? "chevron-down" : "chevron-right"));
    // The title starts at 8 + 12 + 8 = 28 px, or at 28 + 14 + 8 = 50 px after an icon.
    x += kit.px(12 + 8);
    if (!stat && !icon.empty()) {
      drawIcon(dl, kit.fonts().icons(14), ImVec2(x, top + (line - kit.px(14)) / 2), kit.px(14),
               color::kTextMuted, kit.icon(icon));
      x += kit.px(14 + 8);
    }
    if (stat)
      textOnLine(dl, kit.font(Weight::Medium, 10, Spacing::Wide), x, top, line, color::kTextMuted,
                 detail::upper(title));
    else
      textOnLine(dl, kit.font(Weight::Medium, 12), x, top, line, color::kTextSecondary, title);
    detail::focusRingIfFocused(kit, item, 0);
  }
  // Pushed for a closed section too, since endSection pops without asking.
  sections().push_back({open, stat, width});
  if (open) {
    // Body: 8 px at the sides (none for statistics), 8 px below.
    const float side = stat ? 0 : kit.px(8);
    ImGui::Indent(side);
    kit.pushRightInset(side);
    ImGui::BeginGroup();
  }
  return open;
}

}  // namespace

bool beginCollapsibleSection(std::string_view title, std::string_view icon, bool defaultOpen) {
  return beginSection(title, icon, defaultOpen, false);
}

bool beginStatSection(std::string_view title, bool defaultOpen) {
  return beginSection(title, {}, defaultOpen, true);
}

void endSection() {
  Kit& kit = Kit::current();
  // Needs a section that was begun: back() on an empty stack is undefined.
  const OpenSection s = sections().back();
  sections().pop_back();
  // A closed section began no group and pushed no inset, so there is nothing to undo.
  if (s.open) {
    ImGui::EndGroup();
    const float side = s.stat ? 0 : kit.px(8);
    kit.popRightInset();
    ImGui::Unindent(side);
    ImGui::Dummy(ImVec2(0, kit.px(8)));
  }
  // The line that closes the section.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  detail::drawList()->AddRectFilled(pos, ImVec2(pos.x + s.width, pos.y + kit.px(1)),
                                    color::kBorder);
  ImGui::Dummy(ImVec2(s.width, kit.px(1)));
  ImGui::PopID();
}

}  // namespace ombrix::ui::kit
