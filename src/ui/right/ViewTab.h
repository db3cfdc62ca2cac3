// The right panel's "View" tab: the view mode of the 3D view (three categories of mode buttons),
// the scene overlays and two display settings. It reads the visualization record and changes it
// only through the visualization actions; the tab keeps no state of its own beyond motion.
#pragma once

#include <span>
#include <string_view>

#include "state/StoreActions.h"

namespace ombrix::ui::right {

struct ViewModeEntry {
  std::string_view category, id, label, icon, description, badge;
};
// The modes in the order the tab shows them, category by category.
std::span<const ViewModeEntry> viewModeTable();

struct OverlayEntry {
  std::string_view id, label, icon, description;
  bool Visualization::*flag;
  Toggle VisualizationActions::*action;
};
std::span<const OverlayEntry> overlayTable();

inline constexpr int kGridSizes[] = {10, 25, 50, 100};

// Draws the tab into the current window at the cursor.
void viewTab(const Visualization& visualization, const VisualizationActions& actions);

}  // namespace ombrix::ui::right
