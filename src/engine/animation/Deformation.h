// The CPU reference of what the GPU does to a mesh's vertices: morph targets, then skinning,
// then the node's world transform. Used to check the renderer and to measure deformed bounds.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine {

// World-space positions of the vertices of mesh node `node` in the model's current pose.
std::vector<glm::vec3> deformedWorldPositions(const Model& model, int node);

}  // namespace ombrix::engine
