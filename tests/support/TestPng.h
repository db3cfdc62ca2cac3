// Encodes RGBA pixels (rows top first) as a PNG file in memory, for tests that need image bytes.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace ombrix {

inline std::vector<std::uint8_t> encodeTestPng(const std::vector<std::uint8_t>& rgba, int width,
                                               int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

}  // namespace ombrix
