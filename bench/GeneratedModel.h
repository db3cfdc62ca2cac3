// A geometry-heavy GLB written for the import benchmark: many indexed grid meshes with
// positions, normals, tangents, two texture coordinate sets and colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace ombrix::bench {

struct GeneratedModelStats {
  std::uint64_t meshes = 0;
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  std::uint64_t bytes = 0;
};

// How much the file holds: the import benchmark's file is the default. With images, mesh m's
// material reads image m % images as its base colour; `encodePng` turns side x side RGBA texels
// into a PNG file.
struct GeneratedModelShape {
  int meshes = 260;
  int images = 0;
  int imageSide = 256;
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&, int)> encodePng;
};

// Writes the file unless it is already there with the expected size.
GeneratedModelStats writeGeneratedModel(const std::filesystem::path& path,
                                        const GeneratedModelShape& shape = {});

}  // namespace ombrix::bench
