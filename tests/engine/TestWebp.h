// Encodes RGBA pixels (rows top first) as a WebP file in memory, lossless or lossy.
#pragma once

#include <webp/encode.h>

#include <cstdint>
#include <vector>

namespace ombrix::test {

inline std::vector<std::uint8_t> encodeTestWebp(const std::vector<std::uint8_t>& rgba, int width,
                                                int height, bool lossless = true) {
  std::uint8_t* data = nullptr;
  const std::size_t size =
      lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &data)
               : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 90, &data);
  std::vector<std::uint8_t> out(data, data + size);
  WebPFree(data);
  return out;
}

}  // namespace ombrix::test
