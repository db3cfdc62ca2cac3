// Turns one glTF primitive (plain, quantized, meshopt- or Draco-compressed) into a Geometry.
#pragma once

#include <cstdint>

#include "engine/Scene.h"
#include "engine/internal/AccessorReader.h"

namespace ombrix::engine::internal {

// The box of the finite positions (empty when there is none); allFinite tells whether every
// position was finite.
Aabb vertexBounds(std::span<const glm::vec3> positions, bool* allFinite = nullptr);

Geometry buildGeometry(const Document& doc, AccessorReader& reader, BufferData& data,
                       Budget& budget, std::uint32_t mesh, std::uint32_t primitive);

}  // namespace ombrix::engine::internal
