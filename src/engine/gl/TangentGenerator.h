// Per-vertex tangents for geometry that has normals and texture coordinates but no tangents, so
// that normal maps shade the same with or without tangents in the file: the tangent follows +u,
// w gives the side of +v, each vertex averaging the triangles that use it.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine::gl {

// Empty when the geometry has tangents already, lacks normals or UVs, or draws no triangles.
std::vector<glm::vec4> generateTangents(const Geometry& geometry);

}  // namespace ombrix::engine::gl
