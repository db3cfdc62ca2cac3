// A tooltip for the control drawn just before: after the pointer has rested on the control for
// the delay it fades in beside it, above everything else; it goes at once when the pointer
// leaves, and a pending one is forgotten when the control is no longer drawn.
#pragma once

#include <string_view>

#include "ui/kit/Theme.h"

namespace ombrix::ui::kit {

enum class Side { Top, Bottom, Left, Right };

// Returns whether the tooltip is shown this frame.
bool tooltip(std::string_view text, Side side = Side::Top,
             double delayMs = duration::kTooltipDelayMs);

}  // namespace ombrix::ui::kit
