#include "ui/frame/PanelLayout.h"

#include <algorithm>
#include <cmath>

namespace ombrix::ui::frame {

PanelWidths PanelWidths::fromStored(int left, int right) {
  return {left == 0 ? kFallbackPanelWidth : left, right == 0 ? kFallbackPanelWidth : right};
}

int PanelWidths::leftAfter(int width, double movement) {
  return std::clamp(static_cast<int>(std::lround(width + movement)), kMinPanelWidth,
                    kMaxPanelWidth);
}

int PanelWidths::rightAfter(int width, double movement) {
  return std::clamp(static_cast<int>(std::lround(width - movement)), kMinPanelWidth,
                    kMaxPanelWidth);
}

SideFit fitSidePanels(float windowWidth, bool left, bool right, const PanelWidths& widths,
                      bool keepLeft, bool keepRight) {
  const float stored[2] = {static_cast<float>(std::max(widths.left, 0)),
                           static_cast<float>(std::max(widths.right, 0))};
  const float least[2] = {std::min(stored[0], static_cast<float>(kMinPanelWidth)),
                          std::min(stored[1], static_cast<float>(kMinPanelWidth))};
  bool shown[2] = {left, right};
  SideFit fit;
  // The room the panels and their splitters may take while the view keeps half the window.
  const auto room = [&] {
    return std::max(0.f, windowWidth) / 2 - kSplitterWidth * (shown[0] + shown[1]);
  };
  const auto leastNeeded = [&] { return shown[0] * least[0] + shown[1] * least[1]; };
  if (shown[1] && !keepRight && leastNeeded() > room()) {
    shown[1] = false;
    fit.rightFolded = true;
  }
  if (shown[0] && !keepLeft && leastNeeded() > room()) {
    shown[0] = false;
    fit.leftFolded = true;
  }
  float w[2] = {shown[0] ? stored[0] : 0, shown[1] ? stored[1] : 0};
  const float budget = room();
  if (w[0] + w[1] > budget) {
    if (leastNeeded() >= budget) {
      // Only kept panels are left: each at its least width.
      for (int i = 0; i < 2; ++i) w[i] = shown[i] ? least[i] : 0;
    } else {
      const float k = budget / (w[0] + w[1]);
      for (float& x : w) x *= k;
      // A panel below its least width takes it from the other.
      for (int i = 0; i < 2; ++i)
        if (shown[i] && shown[1 - i] && w[i] < least[i]) {
          w[i] = least[i];
          w[1 - i] = budget - least[i];
        }
      // Whole pixels (a width the division leaves a hair short is still whole); the view takes
      // the remainder.
      for (float& x : w) x = std::floor(x + 1e-3f);
    }
  }
  fit.left = w[0];
  fit.right = w[1];
  return fit;
}

LayoutRects arrange(const LayoutInput& in) {
  LayoutRects r;
  const float w = std::max(0.f, in.width), h = std::max(0.f, in.height);
  r.titleBar = {0, 0, w, std::min(h, kTitleBarHeight)};
  r.content = {0, r.titleBar.h, w, h - r.titleBar.h};
  float top = r.content.y;
  if (in.menuBar) {
    r.menuBar = {0, top, w, std::min(r.content.h, kMenuBarHeight)};
    top += r.menuBar.h;
  }
  const float rowHeight = std::max(0.f, h - top);
  const SideFit fit = fitSidePanels(w, in.left, in.right, in.widths, in.keepLeft, in.keepRight);
  r.leftFolded = fit.leftFolded;
  r.rightFolded = fit.rightFolded;
  const bool left = in.left && !fit.leftFolded, right = in.right && !fit.rightFolded;
  float x = 0;
  if (left) {
    r.left = {x, top, fit.left, rowHeight};
    x += r.left.w;
    r.leftSplitter = {x, top, kSplitterWidth, rowHeight};
    x += kSplitterWidth;
  }
  float end = w;
  if (right) {
    // Too narrow a window for kept panels pushes the right one past its edge rather than over
    // the left one.
    const float rightX = std::max(x + kSplitterWidth, end - fit.right);
    r.right = {rightX, top, fit.right, rowHeight};
    end = r.right.x;
    r.rightSplitter = {end - kSplitterWidth, top, kSplitterWidth, rowHeight};
    end -= kSplitterWidth;
  }
  r.centre = {x, top, std::max(0.f, end - x), rowHeight};
  const float bottom = in.bottom ? std::clamp(in.bottomHeight, 0.f, rowHeight) : 0.f;
  r.viewport = {r.centre.x, top, r.centre.w, rowHeight - bottom};
  if (in.bottom) r.bottom = {r.centre.x, top + r.viewport.h, r.centre.w, bottom};
  return r;
}

Rect grabZone(const Rect& splitter) {
  return {splitter.x - kSplitterGrab, splitter.y, splitter.w + 2 * kSplitterGrab, splitter.h};
}

}  // namespace ombrix::ui::frame
