// The vertical bar between a side panel and the centre column. A press with any button on its
// grab zone starts a drag that follows the pointer over the whole window until the release;
// each movement is reported once, as the distance since the previous report.
#pragma once

#include <optional>

#include "ui/frame/PanelLayout.h"

namespace ombrix::ui::frame {

class PanelResizer {
 public:
  // Draws the bar in `bar` (logical pixels); returns the horizontal movement (logical pixels,
  // positive to the right) when the pointer moved during a drag this frame.
  std::optional<double> draw(const char* id, const Rect& bar);
  bool dragging() const { return dragging_; }

 private:
  bool dragging_ = false;
  float remembered_ = 0;  // ImGui pixels
};

}  // namespace ombrix::ui::frame
