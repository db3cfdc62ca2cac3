// Encodes an RGBA frame (rows top first) as PNG, keeping its alpha.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Result.h"

namespace ombrix::engine::gl {

Result<std::vector<std::uint8_t>> encodePng(std::span<const std::uint8_t> rgba, int width,
                                            int height);

}  // namespace ombrix::engine::gl
