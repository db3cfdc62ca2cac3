// ModelStatsTab: the "Stats" tab: the loaded model's counts (meshes, vertices, triangles,
// animations, materials, textures), each in its colour.
#pragma once

#include "state/OmbrixViewerStore.h"

namespace ombrix::ui::inspector {

void modelStatsTab(const OmbrixViewerStore& store);

}  // namespace ombrix::ui::inspector
