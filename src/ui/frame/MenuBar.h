// The line of drop-down menus under the title bar. Items are commands of the command table:
// their labels, shortcut texts, enabled rules and actions come from there, so a menu, a key and
// the shortcuts dialog cannot disagree. The bar keeps nothing but which menu is open.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandTable.h"
#include "ui/frame/PanelLayout.h"

namespace ombrix::ui::frame {

struct MenuEntry {
  // Submenu: `label` opens `children` (items and separators) beside the menu.
  enum class Kind { Item, Separator, RecentFiles, Submenu };
  Kind kind = Kind::Item;
  std::string command;     // id in the command table
  std::string icon;        // Lucide name; empty for none
  std::string shortcutOf;  // the command whose shortcut text is shown; empty: `command`'s
  // Why the item cannot act (its tooltip while disabled), for items whose target is not there.
  std::string reason;
  std::function<std::string()> dynamicIcon;  // overrides `icon` (the View menu's eyes)
  std::string label;                         // a submenu's title
  std::vector<MenuEntry> children;           // a submenu's entries
};

struct Menu {
  std::string title;
  std::vector<MenuEntry> entries;
};

struct RecentEntry {
  std::string name;
  std::string path;
};

class MenuBar {
 public:
  // How long a pointer may take from the Recent Files row to its submenu.
  static constexpr double kSubmenuGraceMs = 300;

  MenuBar(std::vector<Menu> menus, CommandTable& commands);

  // The recent files to list and what choosing one does.
  std::function<std::vector<RecentEntry>()> recentFiles;
  std::function<void(const std::string& path)> openRecent;

  // Draws the bar into `bar` (logical pixels) and the open menu above everything; `modelName`
  // stands at its right end.
  void draw(const Rect& bar, const std::string& modelName);

  bool isOpen() const { return open_ >= 0; }
  int openMenu() const { return open_; }
  int highlighted() const { return highlight_; }
  bool submenuOpen() const { return submenu_; }
  const std::vector<Menu>& menus() const { return menus_; }
  bool enabled(const MenuEntry& entry) const;
  // Opens a menu as a press on its title does (-1 closes).
  void setOpen(int menu);

 private:
  void drawMenu(int index, ImVec2 at);
  void drawSubmenu(ImVec2 at, const MenuEntry& entry);
  void drawCommandSubmenu(const MenuEntry& entry);
  void moveHighlight(int direction);
  void choose(const MenuEntry& entry);
  std::string shortcutText(const MenuEntry& entry) const;

  std::vector<Menu> menus_;
  CommandTable& commands_;
  int open_ = -1;
  int highlight_ = -1;  // entry index under the keyboard or pointer
  bool submenu_ = false;
  double openedMs_ = 0, rowEnteredMs_ = -1, rowLeftMs_ = -1;
  ImVec2 leftAt_;                  // where the pointer left the Recent Files row
  bool pointerWasInside_ = false;  // on the row or the submenu since the submenu opened
  bool pressedThisFrame_ = false;
  std::vector<ImRect> titleRects_;
  ImRect menuRect_, submenuRect_, recentRow_;
  int focusTitle_ = -1;  // a title to give the keyboard focus to next frame
};

}  // namespace ombrix::ui::frame
