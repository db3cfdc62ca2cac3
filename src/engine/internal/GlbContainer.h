// The binary glTF container: a 12-byte header, a JSON chunk and an optional BIN chunk.
// The chunks are views into the caller's bytes, which must outlive them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Result.h"

namespace ombrix::engine::internal {

struct GlbChunks {
  std::string_view json;
  std::optional<std::span<const std::uint8_t>> bin;  // absent without a BIN chunk
};

Result<GlbChunks> readGlbContainer(std::span<const std::uint8_t> bytes);

}  // namespace ombrix::engine::internal
