// ModelStatsTab: the "Stats" tab: the loaded model's counts (meshes, vertices, triangles,
// animations, materials, textures), each in its colour, and below them what the sizes are
// taken to mean when the file cannot say.
#pragma once

#include <optional>
#include <string>

#include "state/OmbrixViewerStore.h"

namespace ombrix::ui::inspector {

// The note on units the tab shows for a model: STL files carry no unit, so their numbers are
// read as millimetres, as nearly every program that writes them means.
std::optional<std::string> unitNote(const ModelInfo& info);

void modelStatsTab(const OmbrixViewerStore& store);

}  // namespace ombrix::ui::inspector
