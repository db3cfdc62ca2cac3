#include "host/Image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrix::host {
namespace {

// Blurs one channel in place: a separable Gaussian, edges clamped to zero.
void gaussian(std::vector<float>& plane, int width, int height, double sigma) {
  if (sigma <= 0) return;
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<float> kernel(static_cast<std::size_t>(radius * 2 + 1));
  float sum = 0;
  for (int i = -radius; i <= radius; ++i)
    sum += kernel[static_cast<std::size_t>(i + radius)] =
        static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
  for (float& k : kernel) k /= sum;

  std::vector<float> temp(plane.size());
  const auto at = [&](const std::vector<float>& p, int x, int y) {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.f
                                                       : p[static_cast<std::size_t>(y * width + x)];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i)
        v += kernel[static_cast<std::size_t>(i + radius)] * at(plane, x + i, y);
      temp[static_cast<std::size_t>(y * width + x)] = v;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i)
        v += kernel[static_cast<std::size_t>(i + radius)] * at(temp, x, y + i);
      plane[static_cast<std::size_t>(y * width + x)] = v;
    }
}

Image whiteWithAlpha(const std::vector<float>& alpha, int width, int height) {
  Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    out.rgba[i * 4 + 0] = out.rgba[i * 4 + 1] = out.rgba[i * 4 + 2] = 255;
    out.rgba[i * 4 + 3] =
        static_cast<std::uint8_t>(std::lround(std::clamp(alpha[i], 0.f, 1.f) * 255));
  }
  return out;
}

std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

Result<Image> decodePng(std::span<const std::uint8_t> bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    return Result<Image>::failure(std::string("PNG: ") + png.message);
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
      if (a > 0) {
        q[0] = static_cast<std::uint8_t>(std::lround(r / a));
        q[1] = static_cast<std::uint8_t>(std::lround(g / a));
        q[2] = static_cast<std::uint8_t>(std::lround(b / a));
      }
      q[3] = static_cast<std::uint8_t>(std::lround(a / n));
    }
  return out;
}

Image blurredAlpha(const Image& source, int margin, double sigma) {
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
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      plane[static_cast<std::size_t>(y * size + x)] =
          static_cast<float>(alpha * std::max(0.0, 1 - d / fadeRadius));
    }
  gaussian(plane, size, size, sigma);
  return whiteWithAlpha(plane, size, size);
}

double fontHeightPerEm(std::span<const std::uint8_t> font) {
  if (font.size() < 12) return 1;
  const std::uint16_t tables = be16(font, 4);
  std::size_t head = 0, hhea = 0;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + i * 16;
    if (record + 16 > font.size()) return 1;
    const std::uint32_t offset = be32(font, record + 8);
    if (std::memcmp(&font[record], "head", 4) == 0) head = offset;
    if (std::memcmp(&font[record], "hhea", 4) == 0) hhea = offset;
  }
  if (!head || !hhea || head + 20 > font.size() || hhea + 8 > font.size()) return 1;
  const double unitsPerEm = be16(font, head + 18);
  const double ascender = static_cast<std::int16_t>(be16(font, hhea + 4));
  const double descender = static_cast<std::int16_t>(be16(font, hhea + 6));
  if (unitsPerEm <= 0 || ascender - descender <= 0) return 1;
  return (ascender - descender) / unitsPerEm;
}

}  // namespace ombrix::host
