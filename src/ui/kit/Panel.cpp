/*
 * Draws a panel's parts anew each frame: most functions read the cursor position, paint at
 * computed coordinates into the draw list, then put down a Dummy of the full size so that the
 * layout moves on. Presses come back as return values, and the caller applies them by passing the
 * new active tab or flags next time. What outlives a frame, the colour transitions and the mark
 * that a tab's content exists, is kept in the Kit under ids, so id strings and PushID scopes
 * matter. Group boxes that are open wait on a per-thread stack and must close in reverse order.
 */
#include "ui/kit/Panel.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/kit/Draw.h"
#include "ui/kit/Internal.h"
#include "ui/kit/Tooltip.h"

namespace ombrix::ui::kit {
namespace {

// A negative index means the key has no mapping and counts as not pressed. IsKeyPressed repeats by
// default, so a held arrow key keeps firing.
bool keyPressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index);
}

// A 24 px square icon control of the header (16 px icon, 4 px padding, radius 4).
bool headerIconButton(Kit& kit, std::string_view idText, std::string_view icon, bool active,
                      ImU32 rest, ImU32 hover) {
  // Begin and end are both passed because a string_view need not end in a null character.
  const ImGuiID id = ImGui::GetID(idText.data(), idText.data() + idText.size());
  const detail::Item item = detail::addItem(id, kit.px(ImVec2(24, 24)));
  kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  if (item.visible) {
    ImDrawList* dl = detail::drawList();
    const double now = kit.nowMs();
    // The resting fill is the hover colour at zero alpha, so the transition changes opacity alone
    // and never passes through another hue. The "fill" and "ink" sub-ids keep the two transitions
    // apart.
    const ImU32 fill = kit.motion().tweenColor(
        subId(id, "fill"), item.hovered ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0),
        now, duration::kTransitionMs);
    const ImU32 ink = kit.motion().tweenColor(subId(id, "ink"),
                                              active         ? color::kAccent
                                              : item.hovered ? hover
                                                             : rest,
                                              now, duration::kTransitionMs);
    fillRect(dl, item.rect.Min, item.rect.Max, fill, kit.px(radius::k4));
    drawIcon(dl, kit.fonts().icons(16),
             ImVec2(item.rect.Min.x + kit.px(4), item.rect.Min.y + kit.px(4)), kit.px(16), ink,
             kit.icon(icon));
    detail::focusRingIfFocused(kit, item, kit.px(radius::k4));
  }
  // Outside the visibility check, so a clipped button still answers the keyboard.
  return item.pressed || kit.activatedByKey(id);
}

}  // namespace

HeaderResult panelHeader(std::string_view title, std::string_view icon,
                         std::span<const HeaderAction> actions, bool closable, float topRadius) {
  Kit& kit = Kit::current();
  HeaderResult result;
  // Scopes "##close" and "##action0" to this title; two headers in one ID scope need different
  // titles, or their buttons would share ids.
  ImGui::PushID(title.data(), title.data() + title.size());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const float height = kit.px(40);
  ImDrawList* dl = detail::drawList();
  dl->AddRectFilled(pos, ImVec2(pos.x + width, pos.y + height), color::kSurface, kit.px(topRadius),
                    ImDrawFlags_RoundCornersTop);
  dl->AddRectFilled(ImVec2(pos.x, pos.y + height - kit.px(1)),
                    ImVec2(pos.x + width, pos.y + height), color::kBorder);

  // Right to left: the close button, then the actions 4 px apart; the title takes the rest.
  const float pad = kit.px(12), gapPx = kit.px(8), control = kit.px(24);
  float right = pos.x + width - pad;
  // Centres the buttons above the bottom border: at a scale of 1, (40 - 1 - 24) / 2 = 7.5 px from
  // the top.
  const float controlTop = pos.y + (height - kit.px(1) - control) / 2;
  if (closable) {
    right -= control;
    ImGui::SetCursorScreenPos(ImVec2(right, controlTop));
    result.close =
        headerIconButton(kit, "##close", "x", false, color::kTextMuted, color::kTextPrimary);
    right -= gapPx;
  }
  if (!actions.empty()) {
    // Three actions take 3 * 24 + 2 * 4 = 80 px. The check for an empty span matters here, as
    // size() - 1 is unsigned and would wrap round at zero.
    right -= actions.size() * control + (actions.size() - 1) * kit.px(4);
    float x = right;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      ImGui::SetCursorScreenPos(ImVec2(x, controlTop));
      // The id comes from the index, so two actions may share an icon. The temporary string lives
      // until the call returns, which keeps the string_view made from it valid.
      if (headerIconButton(kit, "##action" + std::to_string(i), actions[i].icon, actions[i].active,
                           color::kTextMuted, color::kTextPrimary))
        result.action = static_cast<int>(i);
      if (!actions[i].tooltip.empty()) tooltip(actions[i].tooltip, Side::Bottom);
      x += control + kit.px(4);
    }
    right -= gapPx;
  }
  float x = pos.x + pad;
  const float lineTop = pos.y, lineHeight = height - kit.px(1);
  if (!icon.empty()) {
    drawIcon(dl, kit.fonts().icons(16), ImVec2(x, lineTop + (lineHeight - kit.px(16)) / 2),
             kit.px(16), color::kAccent, kit.icon(icon));
    x += kit.px(16) + gapPx;
  }
  ImFont* font = kit.font(Weight::Semibold, 12);
  // In a 300 px header with an icon, one action and a close button, the title may run from 12 + 16
  // + 8 = 36 to 300 - 12 - 24 - 8 - 24 - 8 = 224. When the controls leave no room, max() makes the
  // clip rectangle empty instead of inverted.
  dl->PushClipRect(ImVec2(x, pos.y), ImVec2(std::max(x, right), pos.y + height), true);
  textOnLine(dl, font, x, lineTop, lineHeight, color::kTextPrimary, title);
  dl->PopClipRect();

  // Placing the buttons moved the cursor. Going back and claiming the whole row puts the next item
  // below the header, however many buttons there were.
  ImGui::SetCursorScreenPos(pos);
  ImGui::Dummy(ImVec2(width, height));
  ImGui::PopID();
  return result;
}

std::optional<std::string_view> tabStrip(std::string_view stripId, std::span<const Tab> tabs,
                                         std::string_view active) {
  Kit& kit = Kit::current();
  // Views the caller's own tab id, so the result is valid only as long as that string.
  std::optional<std::string_view> chosen;
  // Leaves before PushID, so there is nothing to pop, and an empty strip takes no height.
  if (tabs.empty()) return chosen;
  ImGui::PushID(stripId.data(), stripId.data() + stripId.size());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const float height = kit.px(36);
  ImDrawList* dl = detail::drawList();
  dl->AddRectFilled(ImVec2(pos.x, pos.y + height),
                    ImVec2(pos.x + width, pos.y + height + kit.px(1)), color::kBorder);

  const auto n = static_cast<int>(tabs.size());
  std::vector<ImGuiID> ids;
  for (const Tab& t : tabs) ids.push_back(ImGui::GetID(t.id.data(), t.id.data() + t.id.size()));
  int focusMove = -1;
  for (int i = 0; i < n; ++i) {
    const Tab& tab = tabs[static_cast<std::size_t>(i)];
    // Both edges come from the same formula, so one tab's right edge is the next one's left edge,
    // without gaps or overlaps. For a width of 100 from x = 0 and three tabs the edges are 0, 33,
    // 67 and 100.
    const float x0 = std::round(pos.x + width * i / n),
                x1 = std::round(pos.x + width * (i + 1) / n);
    ImGui::SetCursorScreenPos(ImVec2(x0, pos.y));
    // PressedOnClick reports the press when the mouse button goes down, not when it is released.
    const detail::Item item =
        detail::addItem(ids[static_cast<std::size_t>(i)], ImVec2(x1 - x0, height), false,
                        ImGuiButtonFlags_PressedOnClick);
    const bool isActive = tab.id == active;
    // One stop in the Tab order, the active tab: Tab goes on into its content, the arrows
    // move between the tabs.
    kit.focusable(item.id, isActive);
    if (item.hovered) kit.setCursor(Cursor::Hand);
    // The active tab is never reported, so a result means a change. A click with Ctrl held chooses
    // nothing.
    if (item.pressed && !ImGui::GetIO().KeyCtrl && !isActive) chosen = tab.id;
    if (kit.activatedByKey(item.id) && !isActive) chosen = tab.id;
    // Receiving the focus activates (Tab from elsewhere, or the arrows below).
    if (kit.focusGained(item.id) && kit.focusVisible() && !isActive) chosen = tab.id;
    if (kit.focused(item.id)) {
      if (keyPressed(ImGuiKey_RightArrow) || keyPressed(ImGuiKey_DownArrow))
        focusMove = (i + 1) % n;
      if (keyPressed(ImGuiKey_LeftArrow) || keyPressed(ImGuiKey_UpArrow))
        focusMove = (i + n - 1) % n;
      if (keyPressed(ImGuiKey_Home)) focusMove = 0;
      if (keyPressed(ImGuiKey_End)) focusMove = n - 1;
    }
    // Skips the drawing alone; the input above has already been handled for a clipped tab.
    if (!item.visible) continue;
    const ImU32 ink = kit.motion().tweenColor(subId(item.id, "ink"),
                                              isActive       ? color::kAccent
                                              : item.hovered ? color::kTextSecondary
                                                             : color::kTextMuted,
                                              kit.nowMs(), duration::kTransitionMs);
    ImFont* font = kit.font(Weight::Medium, 10);
    const std::string glyph = kit.icon(tab.icon);
    const float iconW = glyph.empty() ? 0 : kit.px(14);
    const float gapPx = glyph.empty() ? 0 : kit.px(6);
    const float textW = measure(font, tab.label).x;
    // Icon, gap and label are centred as one block. In a tab from 0 to 100 with a 40 px label, the
    // block is 14 + 6 + 40 = 60 wide, so the icon starts at 20 and the label at 40. A tab without
    // a glyph centres its label alone.
    float x = std::round((x0 + x1 - (iconW + gapPx + textW)) / 2);
    if (!glyph.empty()) {
      drawIcon(dl, kit.fonts().icons(14), ImVec2(x, pos.y + (height - iconW) / 2), iconW, ink,
               glyph);
      x += iconW + gapPx;
    }
    textOnLine(dl, font, x, pos.y, height, ink, tab.label);
    if (isActive) {
      // The accent bar spans the middle half of the tab, 25 to 75 in a tab from 0 to 100.
      const float quarter = (x1 - x0) / 4;
      dl->AddRectFilled(ImVec2(x0 + quarter, pos.y + height - kit.px(2)),
                        ImVec2(x1 - quarter, pos.y + height), color::kAccent, kit.px(1));
    }
    if (kit.showsFocusRing(item.id))
      focusOutline(dl, ImVec2(x0 + kit.px(4), pos.y + kit.px(4)),
                   ImVec2(x1 - kit.px(4), pos.y + height - kit.px(4)), kit.px(radius::k4),
                   kit.scale());
  }
  // Applied after the loop so that one key press moves one step: a focus moved inside it could let
  // the next tab see the same key in this frame. The new tab is reported at once as well, without
  // waiting for it to gain the focus.
  if (focusMove >= 0) {
    kit.focus(ids[static_cast<std::size_t>(focusMove)], true);
    if (tabs[static_cast<std::size_t>(focusMove)].id != active)
      chosen = tabs[static_cast<std::size_t>(focusMove)].id;
  }
  ImGui::SetCursorScreenPos(pos);
  ImGui::Dummy(ImVec2(width, height + kit.px(1)));
  ImGui::PopID();
  return chosen;
}

void beginTabContent(std::string_view stripId, std::string_view active) {
  Kit& kit = Kit::current();
  // The active tab is part of the id, so each tab gets a child window, and a scroll position, of
  // its own.
  std::string childId(stripId);
  childId += "/content/";
  childId += active;
  const ImGuiID id = ImGui::GetID(childId.c_str());
  // A fresh content starts at the top.
  bool& existed = kit.localFlag(subId(id, "exists"), false);
  // ImGui remembers a child window's scroll position by its id, so content that returns would
  // reappear where it was left. The request must come before BeginChild, as it applies to the next
  // window begun.
  if (!existed) ImGui::SetNextWindowScroll(ImVec2(0, 0));
  existed = true;
  // The result can be ignored: EndChild must follow BeginChild whatever it returned.
  ImGui::BeginChild(id, ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
}

void endTabContent() {
  ImGui::EndChild();
}

void emptyState(std::string_view icon, std::string_view message, std::string_view detail) {
  Kit& kit = Kit::current();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const float height = kit.px(160);
  ImDrawList* dl = detail::drawList();
  ImFont* font12 = kit.font(Weight::Normal, 12);
  ImFont* font10 = kit.font(Weight::Normal, 10);
  // Circle (16 + 24 + 16), 12 gap, the 16 px message line, and maybe 4 gap and a 14 px line.
  const float circle = kit.px(56);
  float column = circle + kit.px(12) + kit.px(16);
  if (!detail.empty()) column += kit.px(4 + 14);
  float y = pos.y + std::round((height - column) / 2);
  const float cx = pos.x + width / 2;
  dl->AddCircleFilled(ImVec2(cx, y + circle / 2), circle / 2, color::kSurface, 48);
  drawIcon(dl, kit.fonts().icons(24), ImVec2(cx - kit.px(12), y + kit.px(16)), kit.px(24),
           color::kTextMuted, kit.icon(icon));
  y += circle + kit.px(12);
  textOnLine(dl, font12, cx - measure(font12, message).x / 2, y, kit.px(16), color::kTextMuted,
             message);
  if (!detail.empty()) {
    y += kit.px(16 + 4);
    textOnLine(dl, font10, cx - measure(font10, detail).x / 2, y, kit.px(14), color::kTextMuted,
               detail);
  }
  ImGui::Dummy(ImVec2(width, height));
}

void sectionTitle(std::string_view text, CaptionForm form) {
  Kit& kit = Kit::current();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImFont* font = kit.font(Weight::Semibold, 10, Spacing::Wider);
  const float pad = form == CaptionForm::Padded ? kit.px(4) : 0;
  textOnLine(detail::drawList(), font, pos.x + pad, pos.y, kit.px(14), color::kTextMuted,
             detail::upper(text));
  ImGui::Dummy(
      ImVec2(kit.availableWidth(), kit.px(14) + (form == CaptionForm::Group ? kit.px(8) : 0)));
}

namespace {
// The start and outer width are kept from the beginning of the box, because the cursor and the
// insets have changed by its end.
struct OpenGroup {
  ImVec2 start;
  float width;
  ImDrawListSplitter splitter;
};
// Held by pointer: a draw-list splitter must not be copied or moved while it is split.
std::vector<std::unique_ptr<OpenGroup>>& openGroups() {
  static thread_local std::vector<std::unique_ptr<OpenGroup>> groups;
  return groups;
}
}  // namespace

void beginGroupBox(std::string_view id) {
  Kit& kit = Kit::current();
  ImGui::PushID(id.data(), id.data() + id.size());
  OpenGroup& g = *openGroups().emplace_back(std::make_unique<OpenGroup>());
  g.start = ImGui::GetCursorScreenPos();
  g.width = kit.availableWidth();
  // Children draw on the upper channel; the box goes under them once its height is known.
  g.splitter.Split(detail::drawList(), 2);
  g.splitter.SetCurrentChannel(detail::drawList(), 1);
  ImGui::SetCursorScreenPos(ImVec2(g.start.x, g.start.y + kit.px(12)));
  ImGui::Indent(kit.px(12));
  kit.pushRightInset(kit.px(12));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, kit.px(12)));
  // The group gathers the children into one item, whose rectangle later tells endGroupBox how tall
  // the box is.
  ImGui::BeginGroup();
}

void endGroupBox() {
  Kit& kit = Kit::current();
  // EndGroup makes the group the last item, and the calls up to GetItemRectMax add no other, so
  // that rectangle is still the group's. An item added between them would give the box a wrong
  // height.
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  kit.popRightInset();
  ImGui::Unindent(kit.px(12));
  // Taken off the stack but still owned here, since the splitter is needed until Merge. Calling
  // this without an open box is not allowed: back() needs an element.
  const std::unique_ptr<OpenGroup> owned = std::move(openGroups().back());
  openGroups().pop_back();
  OpenGroup& g = *owned;
  const float bottom = ImGui::GetItemRectMax().y + kit.px(12);
  ImDrawList* dl = detail::drawList();
  // Channel 0 comes before channel 1 when merged, so this fill lies under children that were drawn
  // earlier. The draw list must be the one that was split.
  g.splitter.SetCurrentChannel(dl, 0);
  fillRect(dl, g.start, ImVec2(g.start.x + g.width, bottom), withAlpha(color::kBackground, 0.5f),
           kit.px(radius::k8));
  g.splitter.Merge(dl);
  // Returns to the box's corner so that the Dummy covers the padding too, and what follows starts
  // below the box.
  ImGui::SetCursorScreenPos(g.start);
  ImGui::Dummy(ImVec2(g.width, bottom - g.start.y));
  ImGui::PopID();
}

void gradientDivider() {
  Kit& kit = Kit::current();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  fadedLine(detail::drawList(), pos, width, kit.px(1), color::kBorder);
  ImGui::Dummy(ImVec2(width, kit.px(1)));
}

void gap(float logical) {
  // Item spacing still applies on both sides: inside a group box, gap(8) parts its neighbours by
  // 12 + 8 + 12 = 32 px.
  ImGui::Dummy(ImVec2(0, Kit::current().px(logical)));
}

}  // namespace ombrix::ui::kit
