// Mipmap chains made on the CPU, so a worker thread can build them while other images decode
// and the GPU only receives finished levels. Colour (sRGB) levels are averaged in linear light,
// as the sampler will filter them; data levels average the stored values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Scene.h"
#include "platform/Result.h"

namespace ombrix::engine {

// Largest side a chain is made for; larger images are refused before anything is allocated.
inline constexpr std::uint32_t kMaxMipSide = 1u << 16;

struct MipLevel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t offset = 0;  // into the chain, in bytes (4 per texel)
  std::size_t bytes() const { return std::size_t{width} * height * 4; }
};

// Levels 1 (half size, rounded down, at least 1) to 1 x 1 of a width x height image, with their
// places in the chain; empty for a 1 x 1 image or a size out of range.
std::vector<MipLevel> mipLevels(std::uint32_t width, std::uint32_t height);

// Levels 1 to 1 x 1 of `rgba` (width x height, four bytes a texel), each from the one above by a
// 2 x 2 box filter (an odd last row or column repeats its neighbour). Alpha is always linear.
Result<std::vector<std::uint8_t>> makeMipChain(std::span<const std::uint8_t> rgba,
                                               std::uint32_t width, std::uint32_t height,
                                               TexelSpace space);

// The same chain when the file carries levels 1 to `carriedLevels` itself (`carried`, laid out as
// the chain is): those are kept as they are and the rest made from the smallest of them.
Result<std::vector<std::uint8_t>> completeMipChain(std::span<const std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> carried,
                                                   std::uint32_t carriedLevels, TexelSpace space);

// The spaces each image of `model` is read in by its materials (bit 1 << TexelSpace), through
// every texture's image. Colour textures (base colour, emissive) are sRGB, the rest data.
std::vector<std::uint8_t> imageSpaces(const Model& model);

// Calls `use(ref, space)` for every texture a material reads, with the space it is read in.
template <class F>
void forEachMaterialTexture(const Material& m, F&& use) {
  use(m.baseColorTexture, TexelSpace::Srgb);
  use(m.emissiveTexture, TexelSpace::Srgb);
  use(m.metallicRoughnessTexture, TexelSpace::Linear);
  use(m.normalTexture, TexelSpace::Linear);
  use(m.occlusionTexture, TexelSpace::Linear);
  if (m.specularGlossiness) use(m.specularGlossiness->specularGlossinessTexture, TexelSpace::Srgb);
  if (m.diffuseTransmission) {
    use(m.diffuseTransmission->texture, TexelSpace::Linear);
    use(m.diffuseTransmission->colorTexture, TexelSpace::Srgb);
  }
}

}  // namespace ombrix::engine
