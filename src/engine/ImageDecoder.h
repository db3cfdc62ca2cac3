// PNG, JPEG, WebP and KTX2 decoding into 8-bit RGBA, top row first. Image files are outside input:
// the dimensions and the memory they need are checked against limits before anything is allocated.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "engine/Scene.h"
#include "platform/Result.h"

namespace ombrix::engine {

struct ImageLimits {
  std::uint32_t maxDimension = 16384;  // per side
  std::uint64_t maxBytes = std::uint64_t{1}
                           << 30;  // decoded RGBA bytes, over all images that share a budget
};

// Recognises the format by its signature. When `budget` is given, the decoded size is taken
// from it (shared by images decoded in parallel) instead of from limits.maxBytes. Running out of
// memory is a failure ("out of memory") like any other.
Result<Image> decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                          std::atomic<std::uint64_t>* budget = nullptr);

// How a decoded image was stored, for people: its encoding when it has one ("KTX2 ETC1S"),
// otherwise the picture format ("PNG", "JPEG", "WebP").
std::string imageFormatName(const Image& image);

}  // namespace ombrix::engine
