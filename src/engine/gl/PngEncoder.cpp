/*
 * Compresses an RGBA buffer into a PNG held in memory. encodePng() checks the size and then drives
 * libpng, whose output reaches the returned vector through appendData().
 */
#include "engine/gl/PngEncoder.h"

#include <png.h>

#include <csetjmp>

namespace ombrix::engine::gl {
namespace {

// The io pointer is the output vector registered with png_set_write_fn. Data arrives in pieces, so
// each call appends.
void appendData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Passed explicitly because libpng's default flush would treat the io pointer as a FILE*.
void flushNothing(png_structp) {}

}  // namespace

Result<std::vector<std::uint8_t>> encodePng(std::span<const std::uint8_t> rgba, int width,
                                            int height) {
  // Widening before the multiplication keeps large sizes from overflowing int. A 2 x 3 image needs
  // exactly 24 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return Error{"encodePng: the pixel buffer does not match the size"};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return Error{"PNG encoder unavailable"};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Error{"PNG encoder unavailable"};
  }
  // libpng reports errors by jumping back here, so this must come before the calls that write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Error{"PNG encoding failed"};
  }
  png_set_write_fn(png, &out, appendData, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Fast compression: a screenshot is written once, and the time matters more than bytes.
  png_set_compression_level(png, 1);
  // Fixing one filter, the difference from the pixel to the left, spares libpng from comparing
  // several per row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png,
                  rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace ombrix::engine::gl
