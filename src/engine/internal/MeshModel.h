// Building blocks shared by the importers of formats that are not glTF (STL, OBJ): a model with
// the same root as a glTF import, so that every later step treats them alike.
#pragma once

#include <string>

#include "engine/Scene.h"

namespace ombrix::engine::internal {

// A model holding only its root ("__root__", turning right-handed files left-handed).
Model emptyModel();

// Appends a node below `parent`; a node with geometry becomes a mesh. Returns its index.
int addNode(Model& model, int parent, std::string name, int geometry = -1, int material = -1);

// Per-vertex normals for an indexed triangle list: each corner's normal averages the normals of
// the faces around its position that meet it at less than `creaseDegrees`, weighted by area, so
// hard edges stay hard and curved surfaces come out smooth. Corners are split where needed;
// `geometry` keeps its vertex count only if no corner needed splitting. Positions must be finite.
void generateSmoothNormals(Geometry& geometry, float creaseDegrees);

}  // namespace ombrix::engine::internal
