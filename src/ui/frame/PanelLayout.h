// Where the application container puts its parts: the title bar, the menu bar, the side panels
// with their splitters, the viewport and the bottom panel. Pure arithmetic in logical pixels, so
// that the drawing and the tests agree on every rectangle.
#pragma once

namespace ombrix::ui::frame {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool operator==(const Rect&) const = default;
};

inline constexpr float kTitleBarHeight = 38;
inline constexpr float kMenuBarHeight = 28;
inline constexpr float kSplitterWidth = 4;
// The grab zone reaches this far beyond each side of the splitter's bar.
inline constexpr float kSplitterGrab = 4;
inline constexpr int kMinPanelWidth = 200;
inline constexpr int kMaxPanelWidth = 400;
inline constexpr int kFallbackPanelWidth = 280;
// The tab on the view's edge that brings back a folded side panel.
inline constexpr float kUnfoldTabWidth = 24;
inline constexpr float kUnfoldTabHeight = 48;

// The side panels' widths as the layout keeps them: taken once from the stored record, then
// changed only by the splitters.
struct PanelWidths {
  int left = kFallbackPanelWidth;
  int right = kFallbackPanelWidth;

  // A stored width of 0 means "never set".
  static PanelWidths fromStored(int left, int right);
  // One pointer movement of a drag (pixels, positive to the right): the new width, limited.
  static int leftAfter(int width, double movement);
  static int rightAfter(int width, double movement);
};

// How the side panels fit a window: a view narrower than half the window squeezes them, in
// proportion to the user's widths, down to `kMinPanelWidth`; when even that leaves the view less
// than half, the right panel folds away, then the left. A panel the user brought back (`keep`)
// does not fold; it stays at the least width and the view takes what is left. The user's widths
// are never changed by this.
struct SideFit {
  float left = 0, right = 0;  // the widths drawn; 0 for a panel not drawn
  bool leftFolded = false, rightFolded = false;
};
SideFit fitSidePanels(float windowWidth, bool left, bool right, const PanelWidths& widths,
                      bool keepLeft = false, bool keepRight = false);

struct LayoutInput {
  float width = 0, height = 0;  // the window
  bool menuBar = false;
  bool left = false, bottom = false, right = false;  // shown and given
  float bottomHeight = 0;                            // the bottom panel's own height
  PanelWidths widths;                                // the user's
  bool keepLeft = false, keepRight = false;          // brought back on a narrow window
};

struct LayoutRects {
  Rect titleBar, content, menuBar, left, leftSplitter, centre, viewport, bottom, rightSplitter,
      right;
  // Shown by the layout record but folded away for a narrow window.
  bool leftFolded = false, rightFolded = false;
};

LayoutRects arrange(const LayoutInput& in);

// The splitter's grab zone: its bar widened on both sides.
Rect grabZone(const Rect& splitter);

}  // namespace ombrix::ui::frame
