// The skeleton display of one skin: a spur (a square-section double pyramid) from each bone to
// each child bone, or along the bone's own vertices for a leaf bone, and a small sphere at every
// bone, all in the skin's bind pose and each vertex bound fully to its bone, so that the
// display follows the animation through skinning.
#pragma once

#include <optional>

#include "engine/Scene.h"

namespace ombrix {

// The display for skin `skin`, built from the bind pose and the vertices of mesh node `mesh`
// (which that skin deforms). Nothing when the skin has no joints.
std::optional<engine::Geometry> buildSkeletonDisplay(const engine::Model& model, int skin,
                                                     int mesh);

// The first mesh of `meshes` that `skin` deforms, or -1.
int firstMeshSkinnedBy(const engine::Model& model, const std::vector<int>& meshes, int skin);

}  // namespace ombrix
