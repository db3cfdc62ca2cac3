// Radiance RGBE (.hdr) pictures: high-dynamic-range light, decoded to linear float RGB. The file
// is outside input: every length, run and count is checked against what is left of the file and
// of the picture before use, and the picture's size against limits before anything is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Result.h"

namespace ombrix::engine {

// Linear RGB, rows top first.
struct HdrImage {
  int width = 0;
  int height = 0;
  std::vector<float> rgb;
};

struct HdrLimits {
  int maxDimension = 16384;
  std::uint64_t maxPixels = std::uint64_t{16} << 20;
};

// Largest value kept: the GPU holds the light in half floats.
inline constexpr float kHdrMaxValue = 65000.0f;

Result<HdrImage> decodeRadiance(std::span<const std::uint8_t> bytes, const HdrLimits& limits = {});

}  // namespace ombrix::engine
