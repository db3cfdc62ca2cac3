// MaterialsTab: the "Mat" tab: one card per material of the loaded model (its swatch, name and
// type), two to a row, only the rows in view laid out. Clicking a card selects every node that
// draws with that material.
#pragma once

#include "state/OmbrixViewerStore.h"
#include "ui/inspector/InspectorLinks.h"

namespace ombrix::ui::inspector {

void materialsTab(OmbrixViewerStore& store, const InspectorLinks& links);
// What a card's click does: the nodes using material `material` become the selection.
void selectMaterialUsers(OmbrixViewerStore& store, const SceneOutline& outline, int material);

}  // namespace ombrix::ui::inspector
