/*
 * Decodes PNG bytes to RGBA, rescales images, and builds white images whose alpha is a blurred
 * shape. The blur works on a plane of floats, one value per pixel, so that repeated passes lose no
 * precision to byte rounding; whiteWithAlpha converts to bytes once, at the end. The functions
 * share no state, and pixels are stored row by row without padding.
 */
#include "host/Image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrix::host {
namespace {

// One horizontal box blur of the given radius over each row (outside the image counts as 0),
// by a running sum: constant work per pixel whatever the radius.
void boxRows(const std::vector<float>& in, std::vector<float>& out, int width, int height,
             int radius) {
  // The divisor stays the full window width even at the borders, so shapes fade out there. With
  // radius 1, the row 3 0 0 becomes 1 1 0.
  const float norm = 1.f / static_cast<float>(2 * radius + 1);
  for (int y = 0; y < height; ++y) {
    const float* row = &in[static_cast<std::size_t>(y * width)];
    float* dst = &out[static_cast<std::size_t>(y * width)];
    float sum = 0;
    for (int x = 0; x <= radius && x < width; ++x) sum += row[x];
    for (int x = 0; x < width; ++x) {
      dst[x] = sum * norm;
      // Slides the window from x to x + 1: the column entering on the right is added, the one
      // leaving on the left subtracted, and columns outside the row are skipped.
      if (x + radius + 1 < width) sum += row[x + radius + 1];
      if (x - radius >= 0) sum -= row[x - radius];
    }
  }
}

// `width` and `height` describe the input; the output has rows of `height` values.
void transpose(const std::vector<float>& in, std::vector<float>& out, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[static_cast<std::size_t>(x * height + y)] = in[static_cast<std::size_t>(y * width + x)];
}

// Blurs one channel in place with a Gaussian of the given deviation, approximated by three box
// blurs per direction (their sizes chosen so the variances add up to sigma squared).
void gaussian(std::vector<float>& plane, int width, int height, double sigma) {
  if (sigma <= 0) return;
  constexpr int kPasses = 3;
  // The box width at which three equal passes would have the wanted variance. It is rarely an odd
  // integer, so passes of the two neighbouring odd widths are mixed. For sigma 20 it is about
  // 40.01: lower is 39, upper 41, m is 1.5 and rounds to 2, giving two passes of 39 and one of 41.
  const double ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
  int lower = static_cast<int>(std::floor(ideal));
  // An odd width has a centre pixel, so the blur does not shift the image.
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m =
      (12 * sigma * sigma - kPasses * lower * lower - 4 * kPasses * lower - 3 * kPasses) /
      (-4 * lower - 4);
  const int smaller = static_cast<int>(std::lround(m));
  // boxRows still reads samples behind the one it writes, so it needs a separate output; each swap
  // makes the latest result the next input.
  std::vector<float> temp(plane.size());
  for (int direction = 0; direction < 2; ++direction) {
    const int w = direction == 0 ? width : height, h = direction == 0 ? height : width;
    for (int pass = 0; pass < kPasses; ++pass) {
      const int size = pass < smaller ? lower : upper;
      boxRows(plane, temp, w, h, (size - 1) / 2);
      plane.swap(temp);
    }
    // Turns columns into rows for the second round; the transpose after that round restores the
    // original orientation.
    transpose(plane, temp, w, h);
    plane.swap(temp);
  }
}

Image whiteWithAlpha(const std::vector<float>& alpha, int width, int height) {
  Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    out.rgba[i * 4 + 0] = out.rgba[i * 4 + 1] = out.rgba[i * 4 + 2] = 255;
    // The clamp absorbs the small rounding errors the running sums can leave outside 0 to 1.
    out.rgba[i * 4 + 3] =
        static_cast<std::uint8_t>(std::lround(std::clamp(alpha[i], 0.f, 1.f) * 255));
  }
  return out;
}

}  // namespace

Result<Image> decodePng(std::span<const std::uint8_t> bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    return Result<Image>::failure(std::string("PNG: ") + png.message);
  // Must be set before the size is computed and the pixels are read: libpng converts to this
  // format, and PNG_IMAGE_SIZE depends on it.
  png.format = PNG_FORMAT_RGBA;
  Image image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return Result<Image>::failure(std::string("PNG: ") + png.message);
  }
  return image;
}

Image resized(const Image& source, int width, int height) {
  Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
  const double sx = static_cast<double>(source.width) / width;
  const double sy = static_cast<double>(source.height) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The block of source pixels behind one output pixel, ends exclusive. From 5 columns to 2,
      // output 0 averages columns 0 and 1, output 1 columns 2 to 4. The maximum keeps at least one
      // pixel in the block when enlarging, so n is not 0.
      const int x0 = static_cast<int>(x * sx), y0 = static_cast<int>(y * sy);
      const int x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
      const int y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      // Averaged with alpha weights so that transparent pixels do not darken the edges.
      double r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx, ++n) {
          const std::uint8_t* p =
              &source.rgba[static_cast<std::size_t>((yy * source.width + xx) * 4)];
          const double w = p[3];
          r += p[0] * w, g += p[1] * w, b += p[2] * w, a += w;
        }
      std::uint8_t* q = &out.rgba[static_cast<std::size_t>((y * width + x) * 4)];
      // A fully transparent block has no weight to divide by; its colour stays 0.
      if (a > 0) {
        q[0] = static_cast<std::uint8_t>(std::lround(r / a));
        q[1] = static_cast<std::uint8_t>(std::lround(g / a));
        q[2] = static_cast<std::uint8_t>(std::lround(b / a));
      }
      // Alpha is the plain mean over the block: one opaque red and one clear pixel give full red
      // at alpha 128.
      q[3] = static_cast<std::uint8_t>(std::lround(a / n));
    }
  return out;
}

Image blurredAlpha(const Image& source, int margin, double sigma) {
  // The margin is added on every side; blur reaching past it is cut off, so it has to grow with
  // sigma.
  const int width = source.width + 2 * margin, height = source.height + 2 * margin;
  std::vector<float> alpha(static_cast<std::size_t>(width * height), 0.f);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x)
      alpha[static_cast<std::size_t>((y + margin) * width + x + margin)] =
          source.rgba[static_cast<std::size_t>((y * source.width + x) * 4 + 3)] / 255.f;
  gaussian(alpha, width, height, sigma);
  return whiteWithAlpha(alpha, width, height);
}

Image blurredRadial(int size, double alpha, double fadeRadius, double sigma) {
  std::vector<float> plane(static_cast<std::size_t>(size * size));
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Measured from pixel centres, which keeps the shape symmetric for even and odd sizes.
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      plane[static_cast<std::size_t>(y * size + x)] =
          static_cast<float>(alpha * std::max(0.0, 1 - d / fadeRadius));
    }
  gaussian(plane, size, size, sigma);
  return whiteWithAlpha(plane, size, size);
}

}  // namespace ombrix::host
