// Radiance RGBE (.hdr) and OpenEXR (.exr) pictures: high-dynamic-range light, decoded to linear
// float RGB. The file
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

// OpenEXR (.exr) pictures, scanline or tiled, half or float RGB(A) or luminance, into the same
// linear RGB (alpha dropped); the first part only, no deep data.
bool isOpenExr(std::span<const std::uint8_t> bytes);
Result<HdrImage> decodeOpenExr(std::span<const std::uint8_t> bytes, const HdrLimits& limits = {});
// Either kind, told apart by the file's first bytes.
Result<HdrImage> decodeEnvironmentPicture(std::span<const std::uint8_t> bytes,
                                          const HdrLimits& limits = {});

}  // namespace ombrix::engine
