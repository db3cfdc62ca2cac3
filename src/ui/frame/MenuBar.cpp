/*
 * Draws the row of menu titles, the open menu and at most one submenu beside it, and runs what is
 * picked. draw() handles the titles and, while open_ is set, calls drawMenu() inside a window that
 * covers the display; drawMenu() handles keys and pointer and calls drawSubmenu(), which passes
 * command lists to drawCommandSubmenu(). Opening and closing go through setOpen(), which resets
 * the highlight, submenu and timers. Rectangles kept from one frame serve the pointer tests of the
 * next, so the order of steps in drawMenu() matters.
 */
#include "ui/frame/MenuBar.h"

#include <imgui_internal.h>

#include <algorithm>

#include "ui/commands/Shortcut.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Motion.h"

namespace ombrix::ui::frame {
namespace {

using namespace ui::kit;

// Sizes before scaling; they go through kit.px() where they are used.
constexpr float kRow = 28, kSeparator = 9, kPad = 4, kMinWidth = 180, kSubmenuMinWidth = 200;

bool opensSubmenu(const MenuEntry& e) {
  return e.kind == MenuEntry::Kind::RecentFiles || e.kind == MenuEntry::Kind::Submenu;
}

// A submenu's entries: the fixed ones, then those of the loaded model.
std::vector<MenuEntry> submenuEntries(const MenuEntry& e) {
  // The list is put together anew on each call, so changes in the dynamic part show while the
  // submenu is open.
  std::vector<MenuEntry> out = e.children;
  if (e.dynamicChildren)
    for (MenuEntry& c : e.dynamicChildren()) out.push_back(std::move(c));
  return out;
}

// Key repeat is off: holding a key down counts as one press.
bool keyPressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

}  // namespace

bool headsFor(ImVec2 from, const ImRect& target, ImVec2 at) {
  // The triangle from where the pointer left to the target's near edge, its apex set back a
  // few pixels so that a pointer that only starts to move is not turned away.
  const bool right = from.x <= target.Min.x;
  // The near edge is the target's left side when the pointer comes from its left, otherwise its
  // right side.
  const float edge = right ? target.Min.x : target.Max.x;
  const ImVec2 apex(from.x + (right ? -4.f : 4.f), from.y);
  const ImVec2 top(edge, target.Min.y), bottom(edge, target.Max.y);
  // The sign tells on which side of the line a-b the point p lies.
  auto side = [](ImVec2 a, ImVec2 b, ImVec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  // The point is inside when the three signs do not conflict; a zero, on an edge, counts as
  // inside. From (100,50) towards a target from (110,40) to (210,140), the point (105,55) gives
  // 160, 500 and 740, so it heads there. (105,30) gives -190 and 500, so it does not.
  const float s1 = side(apex, top, at), s2 = side(top, bottom, at), s3 = side(bottom, apex, at);
  const bool anyNegative = s1 < 0 || s2 < 0 || s3<0, anyPositive = s1> 0 || s2 > 0 || s3 > 0;
  return !(anyNegative && anyPositive);
}

MenuBar::MenuBar(std::vector<Menu> menus, CommandTable& commands)
    : menus_(std::move(menus)), commands_(commands) {}

// Separators count as disabled, which makes the highlight skip them. Rows with a submenu or an
// action of their own are enabled without asking the command table.
bool MenuBar::enabled(const MenuEntry& entry) const {
  if (entry.kind == MenuEntry::Kind::Separator) return false;
  if (opensSubmenu(entry) || entry.action) return true;
  return commands_.find(entry.command) && commands_.isEnabled(entry.command);
}

std::string MenuBar::shortcutText(const MenuEntry& entry) const {
  // shortcutOf lets an entry show another command's shortcut; an unknown command shows none.
  const Command* c = commands_.find(entry.shortcutOf.empty() ? entry.command : entry.shortcutOf);
  return c ? ui::shortcutText(c->shortcut) : std::string();
}

void MenuBar::setOpen(int menu) {
  // Any index outside the menus closes the menu, which is what setOpen(-1) uses.
  open_ = menu >= 0 && menu < static_cast<int>(menus_.size()) ? menu : -1;
  highlight_ = -1;
  submenu_ = false;
  submenuRow_ = -1;
  // -1 marks a timer that is not running.
  rowEnteredMs_ = rowLeftMs_ = -1;
  pointerWasInside_ = false;
  // The pop-in animation in drawMenu() counts from here.
  openedMs_ = Kit::current().nowMs();
}

// Needs an open menu, as open_ is used as an index.
void MenuBar::moveHighlight(int direction) {
  const auto& entries = menus_[static_cast<std::size_t>(open_)].entries;
  const int n = static_cast<int>(entries.size());
  int i = highlight_;
  for (int step = 0; step < n; ++step) {
    // Wraps at both ends: with 4 entries, going up from 0 gives (0 - 1 + 4) % 4 = 3. With no
    // highlight it starts at the first or last entry. The loop is limited to n steps, so a menu
    // with nothing enabled keeps its highlight and does not hang.
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (enabled(entries[static_cast<std::size_t>(i)])) {
      highlight_ = i;
      return;
    }
  }
}

void MenuBar::choose(const MenuEntry& entry) {
  if (opensSubmenu(entry)) {
    submenu_ = true;
    return;
  }
  if (!enabled(entry)) return;
  if (entry.action) {
    // The action is copied and the menu closed before it runs, so it may change the menu's state,
    // or the entry itself, without the close undoing its work.
    const auto action = entry.action;
    setOpen(-1);
    action();
    return;
  }
  const std::string id = entry.command;
  setOpen(-1);
  commands_.run(id);
}

void MenuBar::draw(const Rect& bar, const std::string& modelName) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = kit.px(ImVec2(bar.x, bar.y));
  const ImVec2 max = kit.px(ImVec2(bar.x + bar.w, bar.y + bar.h));
  dl->AddRectFilled(min, max, color::kSurface);
  dl->AddRectFilled(ImVec2(min.x, max.y - kit.px(1)), max, color::kBorder);

  ImFont* titleFont = kit.font(Weight::Medium, 12);
  const double now = kit.nowMs();
  const ImGuiIO& io = ImGui::GetIO();
  // Sized before use because drawing the open menu below looks up its title's rectangle here.
  titleRects_.resize(menus_.size());
  float x = min.x + kit.px(8);
  // Set by a mouse press too. It tells drawMenu() that this frame's press has already been used
  // for opening.
  bool keyOpened = false;
  for (std::size_t i = 0; i < menus_.size(); ++i) {
    const Menu& menu = menus_[i];
    const float w = measure(titleFont, menu.title).x + kit.px(20);
    const float h = titleFont->FontSize + kit.px(8);
    const ImRect r(ImVec2(x, std::round((min.y + max.y - h) / 2)),
                   ImVec2(x + w, std::round((min.y + max.y + h) / 2)));
    titleRects_[i] = r;
    // x moves on before the clipping test, so a title that is clipped away still takes its place.
    x += w + kit.px(2);
    const ImGuiID id = ImGui::GetID(menu.title.c_str());
    ImGui::ItemSize(r);
    if (!ImGui::ItemAdd(r, id)) continue;
    bool hovered = false, held = false;
    // Reacts when the button goes down, not when it is released.
    const bool pressed =
        ImGui::ButtonBehavior(r, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
    kit.focusable(id);
    // Escape in drawMenu() sets focusTitle_, so the keyboard returns to the title of the menu it
    // closed. The request is dropped after the loop and thus lasts one frame.
    if (focusTitle_ == static_cast<int>(i)) kit.focus(id, true);
    if (hovered) kit.setCursor(Cursor::Hand);
    const bool isOpen = open_ == static_cast<int>(i);
    if (pressed && !io.KeyCtrl) {
      // A press on the title of the open menu closes it.
      setOpen(isOpen ? -1 : static_cast<int>(i));
      keyOpened = true;
    } else if (kit.focused(id) && !isOpen &&
               (kit.activatedByKey(id) || keyPressed(ImGuiKey_DownArrow))) {
      // Opened by key, the menu starts with its first enabled entry lit; after a mouse press
      // nothing is lit yet.
      setOpen(static_cast<int>(i));
      keyOpened = true;
      highlight_ = -1;
      moveHighlight(1);
    }
    const bool lit = hovered || open_ == static_cast<int>(i);
    // The unlit colour is the hover colour at zero alpha, so only the opacity changes during the
    // fade.
    const ImU32 fill = kit.motion().tweenColor(
        subId(id, "fill"), lit ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0), now,
        duration::kTransitionMs);
    fillRect(dl, r.Min, r.Max, fill, kit.px(4));
    textOnLine(dl, titleFont, r.Min.x + kit.px(10), r.Min.y + kit.px(4), titleFont->FontSize,
               lit ? color::kTextPrimary : color::kTextSecondary, menu.title);
    if (kit.showsFocusRing(id)) focusOutline(dl, r.Min, r.Max, kit.px(4), kit.scale());
  }
  focusTitle_ = -1;

  if (!modelName.empty()) {
    ImFont* font = kit.font(Weight::Normal, 12);
    const float limit = kit.px(200);
    // The name is fitted to the limit before it is measured, since it is aligned to the right
    // edge.
    const std::string shown = fitText(font, modelName, limit);
    const float w = measure(font, shown).x;
    textOnLine(dl, font, max.x - kit.px(8) - w, (min.y + max.y - font->FontSize) / 2,
               font->FontSize, color::kTextMuted, shown);
  }

  if (open_ < 0) return;
  pressedThisFrame_ = keyOpened;
  // The open menu lies 4 px under its title, kept inside the window; the rest of the window
  // ignores the pointer meanwhile (an invisible window on top takes it).
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  // Focus is asked for in each frame with an open menu, which keeps this window above the others.
  ImGui::SetNextWindowFocus();
  ImGui::Begin("##menuBlocker", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
  const ImRect& title = titleRects_[static_cast<std::size_t>(open_)];
  drawMenu(open_, ImVec2(title.Min.x, title.Max.y + kit.px(4)));
  ImGui::End();
}

void MenuBar::drawMenu(int index, ImVec2 at) {
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  const double now = kit.nowMs();
  const auto& entries = menus_[static_cast<std::size_t>(index)].entries;
  ImFont* label = kit.font(Weight::Normal, 12);
  ImFont* mono = kit.fonts().mono(Weight::Normal, 10);

  // Width: the widest row, at least 180.
  float width = kit.px(kMinWidth);
  // This pass has to add up the same row and separator heights as the drawing loop below, or the
  // frame would not fit its rows.
  float height = kit.px(2 * kPad);
  for (const MenuEntry& e : entries) {
    if (e.kind == MenuEntry::Kind::Separator) {
      height += kit.px(kSeparator);
      continue;
    }
    height += kit.px(kRow);
    const std::string text =
        e.kind == MenuEntry::Kind::RecentFiles ? "Recent Files"
        : e.kind == MenuEntry::Kind::Submenu
            ? e.label
            : (commands_.find(e.command) ? commands_.find(e.command)->label : e.command);
    // Both paddings, 10 on either side of the text and 22 for an icon, then a gap of 16 before the
    // shortcut. At scale 1 a label of 60 and a shortcut of 30 need 50 + 60 + 16 + 30 = 156, so the
    // minimum of 180 wins.
    const float w = kit.px(2 * kPad + 20 + 22) + measure(label, text).x + kit.px(16) +
                    measure(mono, shortcutText(e)).x;
    width = std::max(width, w);
  }
  // In a window 800 wide, a menu of 180 under a title at 700 moves to 620. The inner max keeps the
  // clamp's range valid when the window is smaller than the menu, which then starts at 0.
  at.x = std::clamp(at.x, 0.f, std::max(0.f, io.DisplaySize.x - width));
  at.y = std::clamp(at.y, 0.f, std::max(0.f, io.DisplaySize.y - height));
  menuRect_ = ImRect(at, ImVec2(at.x + width, at.y + height));

  // Keys.
  if (!submenu_) {
    // The Down press that opened the menu has already lit its first entry; without the check it
    // would go on to the second. While a submenu is open, Up and Down leave the highlight alone.
    if (keyPressed(ImGuiKey_DownArrow) && !pressedThisFrame_) moveHighlight(1);
    if (keyPressed(ImGuiKey_UpArrow)) moveHighlight(-1);
  }
  const bool activate =
      (keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_Space)) && !pressedThisFrame_;
  if (keyPressed(ImGuiKey_Escape)) {
    // The next draw() gives this title the focus. Escape closes the whole menu, with its submenu
    // if one is open.
    focusTitle_ = index;
    setOpen(-1);
    return;
  }

  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Everything added to the draw list from this vertex on is scaled and faded together at the end.
  const int first = dl->VtxBuffer.Size;
  drawShadow(dl, menuRect_.Min, menuRect_.Max, kit.px(8), shadow::kLarge, kit.scale());
  fillRect(dl, menuRect_.Min, menuRect_.Max, color::kSurfaceElevated, kit.px(8));
  strokeRect(dl, menuRect_.Min, menuRect_.Max, color::kBorder, kit.px(8), kit.px(1));

  // A pointer that leaves the Recent Files row towards its open submenu keeps the submenu,
  // and the row lit, for up to 300 ms while it crosses what lies between (the gap, other
  // rows); turning elsewhere, or taking longer, closes it at once.
  bool crossing = false;
  if (!submenu_) {
    pointerWasInside_ = false;
    rowLeftMs_ = -1;
  } else {
    const ImVec2 p = io.MousePos;
    // Both rectangles date from the previous frame, as this frame's are worked out further down.
    const bool inside = recentRow_.Contains(p) || submenuRect_.Contains(p);
    if (inside) {
      rowLeftMs_ = -1;
      pointerWasInside_ = true;
    } else if (pointerWasInside_) {
      if (rowLeftMs_ < 0) {
        rowLeftMs_ = now;
        // The pointer's position one frame earlier, which is where it was before it left;
        // headsFor() builds its triangle from there.
        leftAt_ = ImVec2(p.x - io.MouseDelta.x, p.y - io.MouseDelta.y);
      }
      crossing = now - rowLeftMs_ <= kSubmenuGraceMs && headsFor(leftAt_, submenuRect_, p);
      if (!crossing) {
        submenu_ = false;
        pointerWasInside_ = false;
      }
    }
  }

  float y = at.y + kit.px(kPad);
  const MenuEntry* chosen = nullptr;
  const MenuEntry* hoveredDisabled = nullptr;
  int overSubmenuRow = -1;
  // Indexed like the entries; a separator keeps an empty rectangle.
  std::vector<ImRect> rows(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    if (e.kind == MenuEntry::Kind::Separator) {
      const float ly = y + kit.px(4);
      dl->AddRectFilled(ImVec2(at.x + kit.px(kPad), ly),
                        ImVec2(at.x + width - kit.px(kPad), ly + kit.px(1)), color::kBorder);
      y += kit.px(kSeparator);
      continue;
    }
    const ImRect row(ImVec2(at.x + kit.px(kPad), y),
                     ImVec2(at.x + width - kit.px(kPad), y + kit.px(kRow)));
    y += kit.px(kRow);
    const bool on = enabled(e);
    const bool pointer = row.Contains(io.MousePos);
    // The pointer takes the highlight only while it moves, so one that merely rests on the menu
    // does not undo the arrow keys. While it crosses to the submenu, the rows under it stay unlit.
    if (pointer && io.MouseDelta.x * io.MouseDelta.x + io.MouseDelta.y * io.MouseDelta.y > 0 &&
        on && !crossing)
      highlight_ = static_cast<int>(i);
    if (pointer && !on) {
      kit.setCursor(Cursor::NotAllowed);
      hoveredDisabled = &e;
    }
    const bool lit = on && highlight_ == static_cast<int>(i);
    // Remembered so that a disabled row can be faded without touching the others.
    const int rowFirst = dl->VtxBuffer.Size;
    if (lit) fillRect(dl, row.Min, row.Max, color::kSurfaceHover, kit.px(4));
    const ImU32 ink = lit ? color::kTextPrimary : color::kTextSecondary;
    float tx = row.Min.x + kit.px(10);
    const std::string icon = e.dynamicIcon ? e.dynamicIcon() : e.icon;
    if (!icon.empty()) {
      drawIcon(dl, kit.fonts().icons(14), ImVec2(tx, row.Min.y + kit.px(7)), kit.px(14), ink,
               kit.icon(icon));
      tx += kit.px(22);
    }
    const bool recent = opensSubmenu(e);
    const Command* command = recent ? nullptr : commands_.find(e.command);
    const std::string text = e.kind == MenuEntry::Kind::RecentFiles ? "Recent Files"
                             : e.kind == MenuEntry::Kind::Submenu
                                 ? e.label
                                 : (command ? command->label : e.command);
    textOnLine(dl, label, tx, row.Min.y + kit.px(6), kit.px(16), ink, text);
    rows[i] = row;
    if (recent) {
      drawIcon(dl, kit.fonts().icons(12), ImVec2(row.Max.x - kit.px(22), row.Min.y + kit.px(8)),
               kit.px(12), ink, kit.icon("chevron-right"));
      if (pointer) overSubmenuRow = static_cast<int>(i);
    } else if (const std::string keys = shortcutText(e); !keys.empty()) {
      const float w = measure(mono, keys).x;
      textOnLine(dl, mono, row.Max.x - kit.px(10) - w, row.Min.y + kit.px(6), kit.px(16),
                 color::kTextMuted, keys);
    }
    if (!on) fadeVertices(dl, rowFirst, 0.5f);
    // The pick is just noted here and acted on after the drawing, because it may close the menu. A
    // click while crossing towards the submenu is ignored.
    if (pointer && on && io.MouseClicked[0] && !crossing) chosen = &e;
    if (activate && lit && !submenu_) chosen = &e;
  }

  // A submenu (Recent Files, Camera, ...) opens 100 ms after the pointer rests on its row, at
  // once on a click or key; one shows at a time.
  auto openRow = [&](int row) {
    submenuRow_ = row;
    submenu_ = true;
  };
  if (overSubmenuRow >= 0) {
    // Entering a row, or changing from one submenu row to another, starts the wait again. A
    // pointer that arrives at 1000 ms opens the submenu in the first frame at or after 1100 ms.
    if (rowEnteredMs_ < 0 || overSubmenuRow != hoverRow_) rowEnteredMs_ = now;
    hoverRow_ = overSubmenuRow;
    if (now - rowEnteredMs_ >= 100) openRow(overSubmenuRow);
  } else {
    rowEnteredMs_ = -1;
    hoverRow_ = -1;
  }
  if (highlight_ >= 0 && opensSubmenu(entries[static_cast<std::size_t>(highlight_)]) &&
      keyPressed(ImGuiKey_RightArrow))
    openRow(highlight_);
  // The pointer lit another row: the submenu goes.
  if (submenu_ && highlight_ != submenuRow_) submenu_ = false;
  // Now that the pointer has been on the row, leaving it starts the grace period. A submenu opened
  // by key has this off until the pointer gets there, so a pointer lying elsewhere does not close
  // it.
  if (submenu_ && overSubmenuRow == submenuRow_) pointerWasInside_ = true;
  const bool chosenRecent = chosen && opensSubmenu(*chosen);
  // `chosen` points into `entries`, so the difference is its index.
  if (chosenRecent) openRow(static_cast<int>(chosen - entries.data()));
  const int recentIndex = submenuRow_;
  if (recentIndex >= 0) recentRow_ = rows[static_cast<std::size_t>(recentIndex)];
  if (submenu_ && recentIndex >= 0) {
    submenu_ = true;
    // The row ends one padding short of the menu's edge, so this leaves a gap of 4 beside the
    // menu. Going up by one padding puts the submenu's first row level with the row it belongs to.
    drawSubmenu(
        ImVec2(recentRow_.Max.x + kit.px(kPad) + kit.px(4), recentRow_.Min.y - kit.px(kPad)),
        entries[static_cast<std::size_t>(recentIndex)]);
    // A pick in the submenu has closed the menu, so nothing below may act on it any more.
    if (open_ < 0) return;
  }
  // The reason for a disabled row is shown only while no submenu is open.
  if (hoveredDisabled && !hoveredDisabled->reason.empty() && !submenu_) {
    ImGui::SetCursorScreenPos(io.MousePos);
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(hoveredDisabled->reason.c_str());
    ImGui::EndTooltip();
  }
  const float pop = static_cast<float>(now - openedMs_);
  // Applied after all drawing, so the submenu, which shares this draw list, pops in along with the
  // menu. The scaling is centred on the middle of the menu's top edge.
  const auto look = anim::popIn(pop);
  if (look.scale != 1)
    scaleVertices(dl, first, ImVec2((menuRect_.Min.x + menuRect_.Max.x) / 2, menuRect_.Min.y),
                  look.scale);
  if (look.opacity < 1) fadeVertices(dl, first, look.opacity);

  if (chosen && !chosenRecent) {
    // Left until now because it may run a command and reset the state used above.
    choose(*chosen);
    return;
  }
  // A press outside the menu (and its submenu) closes it.
  if (io.MouseClicked[0] && !pressedThisFrame_ && !menuRect_.Contains(io.MousePos) &&
      !(submenu_ && submenuRect_.Contains(io.MousePos)))
    setOpen(-1);
}

void MenuBar::drawSubmenu(ImVec2 at, const MenuEntry& entry) {
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  ImFont* label = kit.font(Weight::Normal, 12);
  ImFont* mono = kit.fonts().mono(Weight::Normal, 10);
  const bool commandsList = entry.kind == MenuEntry::Kind::Submenu;
  const std::vector<MenuEntry> entries =
      commandsList ? submenuEntries(entry) : std::vector<MenuEntry>{};
  // recentFiles is an optional callback; without it the list counts as empty.
  const std::vector<RecentEntry> recent =
      !commandsList && recentFiles ? recentFiles() : std::vector<RecentEntry>{};
  float width = kit.px(kSubmenuMinWidth);
  for (const auto& r : recent)
    width = std::max(width, measure(label, r.name).x + kit.px(2 * kPad + 20));
  float height = kit.px(2 * kPad);
  if (commandsList) {
    for (const MenuEntry& c : entries) {
      if (c.kind == MenuEntry::Kind::Separator) {
        height += kit.px(kSeparator);
        continue;
      }
      height += kit.px(kRow);
      const Command* command = c.action ? nullptr : commands_.find(c.command);
      const std::string& text = command ? command->label : c.action ? c.label : c.command;
      // Room for the check mark is kept whenever the entry can be checked, even if it is not at
      // the moment, so the width does not jump when it changes.
      width = std::max(width, kit.px(2 * kPad + 20 + 16) + measure(label, text).x +
                                  measure(mono, shortcutText(c)).x + (c.checked ? kit.px(22) : 0));
    }
    if (entries.empty()) {
      height += kit.px(kRow);
      width = std::max(width, measure(label, entry.emptyText).x + kit.px(2 * kPad + 20));
    }
  } else {
    // An empty list still takes one row, for the text that says so.
    height += (recent.empty() ? 1.f : static_cast<float>(recent.size())) * kit.px(kRow);
  }
  // Near the right edge the submenu slides left: in a window 800 wide, 200 of width at 700 start
  // at 600 instead.
  at.x = std::min(at.x, std::max(0.f, io.DisplaySize.x - width));
  at.y = std::clamp(at.y, 0.f, std::max(0.f, io.DisplaySize.y - height));
  // Also read by drawCommandSubmenu(), and by drawMenu() for its pointer tests in this frame and
  // the next.
  submenuRect_ = ImRect(at, ImVec2(at.x + width, at.y + height));

  // Left closes just the submenu, before any of it is drawn; the menu stays open.
  if (keyPressed(ImGuiKey_LeftArrow)) submenu_ = false;
  if (!submenu_) return;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  drawShadow(dl, submenuRect_.Min, submenuRect_.Max, kit.px(8), shadow::kLarge, kit.scale());
  fillRect(dl, submenuRect_.Min, submenuRect_.Max, color::kSurfaceElevated, kit.px(8));
  strokeRect(dl, submenuRect_.Min, submenuRect_.Max, color::kBorder, kit.px(8), kit.px(1));
  if (commandsList && entries.empty()) {
    textOnLine(dl, label, at.x + kit.px(kPad + 10), at.y + kit.px(kPad + 6), kit.px(16),
               color::kTextMuted, entry.emptyText);
    return;
  }
  if (commandsList) {
    drawCommandSubmenu(entries);
    return;
  }
  float y = at.y + kit.px(kPad);
  if (recent.empty()) {
    textOnLine(dl, label, at.x + kit.px(kPad + 10), y + kit.px(6), kit.px(16), color::kTextMuted,
               "No recent files");
    return;
  }
  for (const RecentEntry& r : recent) {
    const ImRect row(ImVec2(at.x + kit.px(kPad), y),
                     ImVec2(at.x + width - kit.px(kPad), y + kit.px(kRow)));
    y += kit.px(kRow);
    const bool lit = row.Contains(io.MousePos);
    if (lit) fillRect(dl, row.Min, row.Max, color::kSurfaceHover, kit.px(4));
    textOnLine(dl, label, row.Min.x + kit.px(10), row.Min.y + kit.px(6), kit.px(16),
               lit ? color::kTextPrimary : color::kTextSecondary, r.name);
    if (lit && io.MouseClicked[0]) {
      const std::string path = r.path;
      // The menu is closed before the file is opened, and the return ends the loop because there
      // is no menu left to draw.
      setOpen(-1);
      if (openRecent) openRecent(path);
      return;
    }
  }
}

// The rows of a submenu of commands inside submenuRect_ (already drawn): label, shortcut text,
// separators; a disabled row is faded and takes no click.
void MenuBar::drawCommandSubmenu(const std::vector<MenuEntry>& entries) {
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  ImFont* label = kit.font(Weight::Normal, 12);
  ImFont* mono = kit.fonts().mono(Weight::Normal, 10);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Place and width come from drawSubmenu(), which measured these same entries; the row heights
  // here have to match its sum.
  const ImVec2 at = submenuRect_.Min;
  const float width = submenuRect_.GetWidth();
  float y = at.y + kit.px(kPad);
  for (const MenuEntry& c : entries) {
    if (c.kind == MenuEntry::Kind::Separator) {
      const float ly = y + kit.px(4);
      dl->AddRectFilled(ImVec2(at.x + kit.px(kPad), ly),
                        ImVec2(at.x + width - kit.px(kPad), ly + kit.px(1)), color::kBorder);
      y += kit.px(kSeparator);
      continue;
    }
    const ImRect row(ImVec2(at.x + kit.px(kPad), y),
                     ImVec2(at.x + width - kit.px(kPad), y + kit.px(kRow)));
    y += kit.px(kRow);
    const bool on = enabled(c);
    // Rows are lit by the pointer alone; the menu's highlight_ stays on the row that opened this
    // submenu.
    const bool lit = on && row.Contains(io.MousePos);
    if (row.Contains(io.MousePos) && !on) kit.setCursor(Cursor::NotAllowed);
    const int rowFirst = dl->VtxBuffer.Size;
    if (lit) fillRect(dl, row.Min, row.Max, color::kSurfaceHover, kit.px(4));
    // An entry with its own action shows its own label. Otherwise the command's label is used, or
    // the command's id when the table does not know it.
    const Command* command = c.action ? nullptr : commands_.find(c.command);
    textOnLine(dl, label, row.Min.x + kit.px(10), row.Min.y + kit.px(6), kit.px(16),
               lit ? color::kTextPrimary : color::kTextSecondary,
               command    ? command->label
               : c.action ? c.label
                          : c.command);
    if (c.checked && c.checked())
      drawIcon(dl, kit.fonts().icons(12), ImVec2(row.Max.x - kit.px(22), row.Min.y + kit.px(8)),
               kit.px(12), color::kAccent, kit.icon("check"));
    if (const std::string keys = shortcutText(c); !keys.empty())
      textOnLine(dl, mono, row.Max.x - kit.px(10) - measure(mono, keys).x, row.Min.y + kit.px(6),
                 kit.px(16), color::kTextMuted, keys);
    // Fades the label, check mark and shortcut of this row together.
    if (!on) fadeVertices(dl, rowFirst, 0.5f);
    if (lit && io.MouseClicked[0]) {
      // choose() closes the menu before it runs the entry. The entry itself lives in
      // drawSubmenu()'s list, which lasts until this call returns.
      choose(c);
      return;
    }
  }
}

}  // namespace ombrix::ui::frame
