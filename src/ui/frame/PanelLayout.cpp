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
  // Side panels keep their widths; the centre column gives way, down to nothing.
  float x = 0;
  if (in.left) {
    r.left = {x, top, static_cast<float>(in.widths.left), rowHeight};
    x += r.left.w;
    r.leftSplitter = {x, top, kSplitterWidth, rowHeight};
    x += kSplitterWidth;
  }
  float end = w;
  if (in.right) {
    // Too narrow a window pushes the right panel past its edge rather than over the left one.
    const float rightX = std::max(x + kSplitterWidth, end - static_cast<float>(in.widths.right));
    r.right = {rightX, top, static_cast<float>(in.widths.right), rowHeight};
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
