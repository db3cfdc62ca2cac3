// make_large_glb [MESHES] [IMAGES]: writes the scale test's file: a generated .glb of about 1 GB
// (meshes as in the import benchmark's file, 5,200 of them: 20 million triangles; and 300 PNG
// textures of 256 x 256), into the build tree beside this program, and prints its figures. Not in
// the repository: it is made on demand. Then, for instance:
//   /usr/bin/time -v build-release/tools/ombrix-render/ombrix-render FILE --info
//   bench/idle_cpu.sh VIEWER FILE
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "GeneratedModel.h"
#include "engine/gl/PngEncoder.h"

int main(int argc, char** argv) {
  ombrix::bench::GeneratedModelShape shape;
  shape.meshes = argc > 1 ? std::atoi(argv[1]) : 5200;
  shape.images = argc > 2 ? std::atoi(argv[2]) : 300;
  shape.encodePng = [](const std::vector<std::uint8_t>& rgba, int side) {
    return ombrix::engine::gl::encodePng(rgba, side, side).value();
  };
  const std::filesystem::path file =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "large.glb";
  const auto stats = ombrix::bench::writeGeneratedModel(file, shape);
  std::printf("%s: %.1f MB, %llu meshes, %llu vertices, %llu triangles, %d images of %d x %d\n",
              file.c_str(), static_cast<double>(stats.bytes) / 1e6,
              static_cast<unsigned long long>(stats.meshes),
              static_cast<unsigned long long>(stats.vertices),
              static_cast<unsigned long long>(stats.triangles), shape.images, shape.imageSide,
              shape.imageSide);
  return 0;
}
