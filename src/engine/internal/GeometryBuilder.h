// Turns one glTF primitive (plain, quantized, meshopt- or Draco-compressed) into a Geometry.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Scene.h"
#include "engine/internal/AccessorReader.h"

namespace ombrix::engine::internal {

// The box of the finite positions (empty when there is none); allFinite tells whether every
// position was finite.
Aabb vertexBounds(std::span<const glm::vec3> positions, bool* allFinite = nullptr);

// The elements of a primitive left out because they use an index past its vertices.
struct TrimmedElements {
  std::uint64_t dropped = 0;  // 0: none
  std::uint64_t total = 0;
  std::string message;
};

// An index past the vertices refuses the primitive (GltfError), unless `trimmed` is given: then
// only the triangles, lines or points that use one are left out and `trimmed` says how many.
Geometry buildGeometry(const Document& doc, AccessorReader& reader, BufferData& data,
                       Budget& budget, std::uint32_t mesh, std::uint32_t primitive,
                       TrimmedElements* trimmed = nullptr);

}  // namespace ombrix::engine::internal
