// Small CPU image helpers for the host: PNG decoding, resizing, and the soft shapes the splash
// needs (blurred alpha for glows and shadows). Pixels are 8-bit RGBA, not premultiplied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Result.h"

namespace ombrix::host {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

Result<Image> decodePng(std::span<const std::uint8_t> bytes);

// Area-averaging downscale (or nearest upscale) to the given size.
Image resized(const Image& source, int width, int height);

// A white image whose alpha is the source's alpha placed in the middle of a canvas with the
// given margin and blurred with a Gaussian of the given standard deviation.
Image blurredAlpha(const Image& source, int margin, double sigma);

// A white image with a radial alpha: `alpha` at the centre falling linearly to 0 at
// `fadeRadius`, blurred with the given standard deviation; `size` pixels square.
Image blurredRadial(int size, double alpha, double fadeRadius, double sigma);

}  // namespace ombrix::host
