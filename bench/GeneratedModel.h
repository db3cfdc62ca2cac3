// A geometry-heavy GLB written for the import benchmark: many indexed grid meshes with
// positions, normals, tangents, two texture coordinate sets and colours.
#pragma once

#include <cstdint>
#include <filesystem>

namespace ombrix::bench {

struct GeneratedModelStats {
  std::uint64_t meshes = 0;
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  std::uint64_t bytes = 0;
};

// Writes the file unless it is already there with the expected size.
GeneratedModelStats writeGeneratedModel(const std::filesystem::path& path);

}  // namespace ombrix::bench
