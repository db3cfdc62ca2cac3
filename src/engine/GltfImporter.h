// Imports a binary glTF 2.0 file (GLB) into engine scene content, without a GPU.
// The bytes are outside input: every offset, length, count and index is checked before use,
// and a file that cannot be imported gives a message that says where it is broken.
// Nothing outside the bytes is ever opened: external URIs are left out with a warning.
#pragma once

#include <cstdint>
#include <span>

#include "engine/ImageDecoder.h"
#include "engine/Scene.h"
#include "platform/Result.h"

namespace ombrix::engine {

struct ImportOptions {
  bool decodeImages = true;
  unsigned imageThreads = 2;  // the worker pool for image decoding
  ImageLimits imageLimits;
  // Decoded vertex, index, animation and decompressed data and the scene tree, in bytes.
  std::uint64_t maxGeometryBytes = std::uint64_t{1} << 30;
};

Result<Model> importGlb(std::span<const std::uint8_t> bytes, const ImportOptions& options = {});

}  // namespace ombrix::engine
