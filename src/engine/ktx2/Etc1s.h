// ETC1S images under BasisLZ supercompression: the global data (endpoint and selector
// codebooks, the slices' prefix codes) read once per file, then each slice decoded to RGBA8.
// Every codebook index a slice refers to is checked; a fault fails the image with its reason.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Result.h"

namespace ombrix::engine::ktx2 {

struct Etc1sSliceRef {
  std::uint32_t flags = 0;
  std::uint32_t rgbOffset = 0, rgbLength = 0;
  std::uint32_t alphaOffset = 0, alphaLength = 0;
};

class Etc1sCodebook;

// The parsed global data; imageCount descriptors follow its 20-byte header.
struct BasisLzGlobal {
  std::vector<Etc1sSliceRef> images;
  std::shared_ptr<const Etc1sCodebook> codebook;
};

Result<BasisLzGlobal> readBasisLzGlobal(std::span<const std::uint8_t> data,
                                        std::uint32_t imageCount);

// Decodes one slice of width x height texels into `rgba` (width x height x 4 bytes, rows top
// first): the colour slice writes red, green and blue; the alpha slice (`alpha`) only alpha.
Result<void> decodeEtc1sSlice(const Etc1sCodebook& codebook, std::span<const std::uint8_t> slice,
                              std::uint32_t width, std::uint32_t height, bool alpha,
                              std::span<std::uint8_t> rgba);

}  // namespace ombrix::engine::ktx2
