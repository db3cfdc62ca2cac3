// EnvironmentCache: the procedural environments' maps (and the BRDF table) kept across runs as
// files in a folder, so a start reads a few megabytes instead of drawing and filtering the cubes
// again (on a software rasteriser the slowest part of starting). A file holds the texels of a
// fixed list of texture levels, in the order the maker gives them, under a key made of the
// driver, the generating program's sources, the sizes and the environment's name. A read checks
// the file's length, header, key and a hash of the texels; any mismatch refuses the file and the
// maps are made again (and the file written anew). Without a folder (the default) nothing is
// read or written. Set from the interface thread before the first environment is made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

// One level of one texture (a cube face or a 2D texture), half-float texels.
struct CachedLevel {
  GLenum target;  // GL_TEXTURE_2D or a cube face; the texture is bound to its binding point
  GLuint texture;
  int level;
  int size;      // square, `size` x `size` texels
  int channels;  // 2 (RG16F) or 4 (RGBA16F)
};

class EnvironmentCache {
 public:
  struct Counts {
    int loaded = 0;   // files read into textures
    int stored = 0;   // files written
    int refused = 0;  // files that were there but could not be used
  };
  static void setFolder(std::filesystem::path folder);  // empty: no cache
  static std::filesystem::path folder();
  // $XDG_CACHE_HOME/ombrix-viewer/environments, else ~/.cache/ombrix-viewer/environments; empty
  // when neither is known.
  static std::filesystem::path userFolder();
  static Counts counts();

  // The key of `name`'s file for this driver and generating code (`parts`: sources, sizes).
  static std::uint64_t key(std::string_view name, std::span<const std::string_view> parts);
  // Fills the levels (already allocated at their sizes) from the file for `key`; false (and
  // the textures' content undefined) when there is no folder, no file or an unusable one.
  static bool load(std::uint64_t key, std::span<const CachedLevel> levels);
  // Writes the levels' texels as the file for `key` (beside, then renamed into place).
  static void store(std::uint64_t key, std::span<const CachedLevel> levels);
};

}  // namespace ombrix::engine::gl
