// Imports a binary glTF 2.0 file (GLB) into engine scene content, without a GPU.
// The bytes are outside input: every offset, length, count and index is checked before use,
// and a file that cannot be imported gives a message that says where it is broken.
// Files outside the bytes are read only through `ImportOptions::resources`; without a resolver
// external URIs are left out with a warning.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/ImageDecoder.h"
#include "engine/LoadProgress.h"
#include "engine/ResourceResolver.h"
#include "engine/Scene.h"
#include "platform/Result.h"

namespace ombrix::engine {

struct ImportOptions {
  bool decodeImages = true;
  // Mipmap chains of the decoded images, made on the decoding threads (see MipChain.h).
  bool makeMipmaps = true;
  unsigned imageThreads = 2;  // the worker pool for image decoding
  ImageLimits imageLimits;
  // Decoded vertex, index, animation and decompressed data and the scene tree, in bytes.
  std::uint64_t maxGeometryBytes = std::uint64_t{1} << 30;
  // Reads buffers and images given by external URIs (.gltf); not owned.
  ResourceResolver* resources = nullptr;
  // The owner of the bytes given to importGlb. With it, geometry arrays that lie in the file as
  // they are kept (floats or 32-bit indices, tightly packed, aligned) refer to the bytes and keep
  // them alive instead of copying them.
  std::shared_ptr<const void> bytesOwner;
  // Where the image decoding reports its count and learns of a cancel; not owned.
  LoadProgress* progress = nullptr;
};

Result<Model> importGlb(std::span<const std::uint8_t> bytes, const ImportOptions& options = {});

// A glTF JSON document (.gltf): the same import, its external files read through
// `options.resources`.
Result<Model> importGltfJson(std::string_view json, const ImportOptions& options = {});

}  // namespace ombrix::engine
