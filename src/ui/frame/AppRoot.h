// The main window's interface: the application container (rounded and clipped, square while
// maximized or full screen) with the title bar over the panel layout. The viewport is always
// there; the menu bar and the left, bottom and right regions only while a model is loaded and
// the layout record shows them.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/WindowControl.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "ui/frame/MenuBar.h"
#include "ui/frame/PanelLayout.h"
#include "ui/frame/PanelResizer.h"
#include "ui/frame/Panels.h"
#include "ui/frame/TitleBar.h"

namespace ombrix::ui::frame {

struct AppRootParts {
  // Draws the 3D view into its region (logical pixels); `hovered` while the pointer is over it
  // and nothing lies on top.
  std::function<void(const Rect& region, bool hovered)> viewport;
  // The bottom panel's height (0: it takes no space) and its drawing.
  std::function<float()> bottomHeight;
  std::function<void(const Rect& region)> bottom;
  ImTextureID logo = nullptr;
  PanelContents panels;
};

class AppRoot {
 public:
  AppRoot(OmbrixViewerStore& store, WindowControl& window, CommandTable& commands,
          std::vector<Menu> menus, AppRootParts parts);

  // One frame of the interface over the whole display (`size` in logical pixels).
  void draw(ImVec2 size);

  // While `draw` runs, from a part drawing into the root window's list: the part covered every
  // pixel of [min, max) (physical pixels, within the list's clip) with opaque colour, so the
  // window's background need not be drawn there.
  void coverOpaque(ImVec2 min, ImVec2 max);

  const LayoutRects& layout() const { return rects_; }
  bool viewportHovered() const { return viewportHovered_; }
  TitleBar& titleBar() { return titleBar_; }
  MenuBar& menuBar() { return menuBar_; }
  const PanelWidths& widths() const { return widths_; }
  // The side panels take the stored widths again (after the settings were reset).
  void takeStoredWidths() {
    widths_ = PanelWidths::fromStored(store_.state().ui->leftPanelSize,
                                      store_.state().ui->rightPanelSize);
  }
  const RightPanel* rightPanel() const { return right_ ? &*right_ : nullptr; }
  // Where the tab that brings back a side panel folded away for a narrow window lies last frame
  // (logical pixels; empty while the panel is not folded).
  Rect unfoldTab(bool right) const { return right ? rightTab_ : leftTab_; }
  // Brings back a side panel folded away for a narrow window, as its edge tab does; false when
  // it is not folded.
  bool unfold(bool right) {
    const bool folded = right ? rects_.rightFolded : rects_.leftFolded;
    if (folded) (right ? keepRight_ : keepLeft_) = true;
    return folded;
  }

 private:
  void region(const char* id, const Rect& r, bool borderRight, const std::function<void()>& draw);
  void clipCorners(ImVec2 size, float radius);
  void drawBackground(ImDrawList* dl, ImVec2 size, float radius) const;
  // Follows the layout record and the window: what the user brought back stays until the
  // window no longer needs to fold it or the record hides the panel.
  void updateKept(const LayoutInput& in, const UiLayout& ui);
  // The tab at the view's edge that brings back a folded panel; true when pressed.
  bool unfoldButton(const char* id, const Rect& tab, bool right);

  OmbrixViewerStore& store_;
  WindowControl& window_;
  TitleBar titleBar_;
  MenuBar menuBar_;
  AppRootParts parts_;
  PanelWidths widths_;
  PanelResizer leftResizer_, rightResizer_;
  std::optional<RightPanel> right_;
  LayoutRects rects_;
  bool keepLeft_ = false, keepRight_ = false;
  bool leftWasVisible_ = true, rightWasVisible_ = true;
  Rect leftTab_, rightTab_;
  bool viewportHovered_ = false;
  std::vector<ImVec4> covered_;  // whole pixels: min x, min y, max x, max y
};

}  // namespace ombrix::ui::frame
