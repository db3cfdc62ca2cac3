// Radiance pictures written in the test: flat or run-length scanlines of RGBE quads.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ombrix::engine::testing {

// One linear colour as an RGBE quad.
inline std::vector<std::uint8_t> rgbe(float r, float g, float b) {
  const float m = std::max({r, g, b});
  if (m < 1e-32f) return {0, 0, 0, 0};
  int e = 0;
  const float scale = std::frexp(m, &e) * 256.0f / m;
  return {static_cast<std::uint8_t>(r * scale), static_cast<std::uint8_t>(g * scale),
          static_cast<std::uint8_t>(b * scale), static_cast<std::uint8_t>(e + 128)};
}

// A picture whose pixel (x, y) has the colour pixel(x, y); `runLength` writes each scanline as
// four planes of literal stretches (the usual encoding of files of 8 to 32767 pixels a row).
template <class Pixel>
std::vector<std::uint8_t> radianceFile(int width, int height, Pixel pixel, bool runLength) {
  const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y " +
                             std::to_string(height) + " +X " + std::to_string(width) + "\n";
  std::vector<std::uint8_t> out(header.begin(), header.end());
  for (int y = 0; y < height; ++y) {
    std::vector<std::vector<std::uint8_t>> quads;
    for (int x = 0; x < width; ++x) {
      const auto [r, g, b] = pixel(x, y);
      quads.push_back(rgbe(r, g, b));
    }
    if (!runLength) {
      for (const auto& q : quads) out.insert(out.end(), q.begin(), q.end());
      continue;
    }
    out.insert(out.end(), {2, 2, static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(width & 0xff)});
    for (int plane = 0; plane < 4; ++plane)
      for (int x = 0; x < width; x += 128) {
        const int n = std::min(128, width - x);
        out.push_back(static_cast<std::uint8_t>(n));
        for (int i = 0; i < n; ++i) out.push_back(quads[static_cast<std::size_t>(x + i)][plane]);
      }
  }
  return out;
}

}  // namespace ombrix::engine::testing
