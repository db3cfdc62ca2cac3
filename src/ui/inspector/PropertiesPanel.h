// PropertiesPanel: the "Props" tab: the first selected node of the outline: its name and kind
// (or how many nodes are selected), its local transform as it stands now, its geometry (its
// mesh's counts, else its subtree's) and bounding box in the model's own units, and its
// material. Read-only.
#pragma once

#include "state/OmbrixViewerStore.h"
#include "ui/inspector/InspectorLinks.h"

namespace ombrix::ui::inspector {

void propertiesPanel(const OmbrixViewerStore& store, const InspectorLinks& links);

}  // namespace ombrix::ui::inspector
