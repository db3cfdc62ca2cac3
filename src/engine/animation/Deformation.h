// The CPU reference of what the GPU does to a mesh's vertices: morph targets, then skinning,
// then the node's world transform. Used to check the renderer and to measure deformed bounds.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine {

// World matrices of every node, parents before children (one pass over the tree).
void computeWorldMatrices(const Model& model, std::vector<glm::mat4>& world);

// Joint world x inverse bind matrix for each joint of a skin, from the nodes' world matrices.
void computeJointMatrices(const std::vector<glm::mat4>& world, const Skin& skin,
                          std::vector<glm::mat4>& joints);

// Morph weights of a mesh node: its own, else those of the glTF node it is a primitive of, else
// the mesh's defaults.
const std::vector<float>& morphWeightsOf(const Model& model, int node);

// World-space positions of the vertices of mesh node `node` in the model's current pose.
std::vector<glm::vec3> deformedWorldPositions(const Model& model, int node);

}  // namespace ombrix::engine
