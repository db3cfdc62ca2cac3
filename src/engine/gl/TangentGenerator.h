// Per-vertex tangents for geometry that has normals and texture coordinates but no tangents, so
// that normal maps shade the same with or without tangents in the file: the tangent follows +u,
// w puts cross(normal, tangent) * w on the side of -v (up in the picture, as glTF's tangents
// and MikkTSpace's, read with glTF's top-left origin, have it), each vertex averaging the
// triangles that use it.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine::gl {

// Empty when the geometry has tangents already, lacks normals or UVs, or draws no triangles.
std::vector<glm::vec4> generateTangents(const Geometry& geometry);

}  // namespace ombrix::engine::gl
