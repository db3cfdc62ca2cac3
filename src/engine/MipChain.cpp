/*
 * Lays out and fills the mipmap levels below a full-size RGBA image, packed one after another in a
 * single buffer. mipLevels fixes each level's size and offset; makeMipChain and completeMipChain
 * size the buffer from its last entry, then have halve make each level from the one before it.
 * Only the sRGB tables outlive a call. imageSpaces stands apart: it works out from a model's
 * materials which texel spaces its images are read in.
 */
#include "engine/MipChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>

namespace ombrix::engine {
namespace {

// sRGB byte to linear light in 16 bits, and back from any 16-bit linear value. 16 bits keep the
// darkest steps apart (sRGB 1 is linear 20 / 65535), so a flat image keeps its value at every
// level.
struct SrgbTables {
  std::array<std::uint16_t, 256> toLinear{};
  std::array<std::uint8_t, 65536> toSrgb{};

  SrgbTables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      toLinear[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(l * 65535));
    }
    for (int i = 0; i < 65536; ++i) {
      const double l = i / 65535.0;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      toSrgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(c * 255));
    }
  }
};

// Built on the first sRGB call. Initialising a local static is thread-safe, so workers arriving
// meanwhile wait and then share the read-only tables.
const SrgbTables& srgbTables() {
  static const SrgbTables tables;
  return tables;
}

// Two black and two white texels show the difference between the spaces: in sRGB the linear sum is
// 131070, its rounded mean 32768, stored as 188; in linear space the result is (510 + 2) / 4 =
// 128.
void halve(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint8_t* dst,
           std::uint32_t dw, std::uint32_t dh, TexelSpace space) {
  const SrgbTables* t = space == TexelSpace::Srgb ? &srgbTables() : nullptr;
  const std::size_t stride = std::size_t{sw} * 4;
  for (std::uint32_t y = 0; y < dh; ++y) {
    const std::uint8_t* row0 = src + std::size_t{2 * y} * stride;
    // The clamp matters when a side is already 1: halving a 4 x 1 level, row1 is min(1, 0) = 0, so
    // the single row counts twice and nothing past it is read.
    const std::uint8_t* row1 = src + std::size_t{std::min(2 * y + 1, sh - 1)} * stride;
    std::uint8_t* out = dst + std::size_t{y} * dw * 4;
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::size_t a = std::size_t{2 * x} * 4;
      const std::size_t b = std::size_t{std::min(2 * x + 1, sw - 1)} * 4;
      for (std::size_t c = 0; c < 4; ++c) {
        if (t && c < 3) {
          const unsigned sum = t->toLinear[row0[a + c]] + t->toLinear[row0[b + c]] +
                               t->toLinear[row1[a + c]] + t->toLinear[row1[b + c]];
          // Adding 2 rounds to nearest; four values of 65535 give (262140 + 2) / 4 = 65535, still
          // the last index of toSrgb.
          out[c] = t->toSrgb[(sum + 2) / 4];
        } else {
          out[c] = static_cast<std::uint8_t>(
              (unsigned{row0[a + c]} + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
        }
      }
      out += 4;
    }
  }
}

}  // namespace

std::vector<MipLevel> mipLevels(std::uint32_t width, std::uint32_t height) {
  std::vector<MipLevel> levels;
  if (width == 0 || height == 0 || width > kMaxMipSide || height > kMaxMipSide) return levels;
  std::size_t offset = 0;
  // A side that reaches 1 stays there while the other goes on halving: 5 x 3 gives 2 x 1 at offset
  // 0 and 1 x 1 at offset 8, 12 bytes in all.
  while (width > 1 || height > 1) {
    width = std::max<std::uint32_t>(1, width / 2);
    height = std::max<std::uint32_t>(1, height / 2);
    levels.push_back(MipLevel{width, height, offset});
    offset += levels.back().bytes();
  }
  return levels;
}

Result<std::vector<std::uint8_t>> makeMipChain(std::span<const std::uint8_t> rgba,
                                               std::uint32_t width, std::uint32_t height,
                                               TexelSpace space) {
  // mipLevels returns an empty list for a bad size and for 1 x 1 alike, so the size is checked
  // here to tell a refusal from a valid empty chain.
  if (width == 0 || height == 0 || width > kMaxMipSide || height > kMaxMipSide) {
    return Error{"no mipmaps for an image of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels"};
  }
  if (rgba.size() != std::size_t{width} * height * 4)
    return Error{"the image's bytes do not match its size"};
  const std::vector<MipLevel> levels = mipLevels(width, height);
  std::vector<std::uint8_t> chain;
  if (levels.empty()) return chain;
  try {
    // Sized once for all levels: the loop below holds pointers into this buffer, which growing it
    // would invalidate.
    chain.resize(levels.back().offset + levels.back().bytes());
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
  const std::uint8_t* src = rgba.data();
  std::uint32_t sw = width, sh = height;
  for (const MipLevel& level : levels) {
    std::uint8_t* dst = chain.data() + level.offset;
    halve(src, sw, sh, dst, level.width, level.height, space);
    src = dst;
    sw = level.width;
    sh = level.height;
  }
  return chain;
}

Result<std::vector<std::uint8_t>> completeMipChain(std::span<const std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> carried,
                                                   std::uint32_t carriedLevels, TexelSpace space) {
  if (width == 0 || height == 0 || width > kMaxMipSide || height > kMaxMipSide ||
      rgba.size() != std::size_t{width} * height * 4)
    return Error{"the image's bytes do not match its size"};
  const std::vector<MipLevel> levels = mipLevels(width, height);
  // A 1 x 1 image has no levels, so this refuses any carried ones and keeps the index below in
  // range.
  if (carriedLevels > levels.size()) return Error{"more levels than the image has"};
  if (carriedLevels == 0) return makeMipChain(rgba, width, height, space);
  const MipLevel& last = levels[carriedLevels - 1];
  // For 8 x 8 with two carried levels this expects 64 + 16 = 80 bytes; the whole chain takes 84.
  if (carried.size() != last.offset + last.bytes())
    return Error{"the carried levels do not match the image's size"};
  std::vector<std::uint8_t> chain;
  try {
    chain.resize(levels.back().offset + levels.back().bytes());
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
  std::copy(carried.begin(), carried.end(), chain.begin());
  // levels[0] is level 1, so index carriedLevels is the first one to make. With every level
  // carried the loop does not run.
  for (std::size_t i = carriedLevels; i < levels.size(); ++i) {
    const MipLevel& above = levels[i - 1];
    halve(chain.data() + above.offset, above.width, above.height, chain.data() + levels[i].offset,
          levels[i].width, levels[i].height, space);
  }
  return chain;
}

std::vector<std::uint8_t> imageSpaces(const Model& model) {
  std::vector<std::uint8_t> spaces(model.images.size(), 0);
  for (const Material& m : model.materials) {
    forEachMaterialTexture(m, [&](const TextureRef& ref, TexelSpace space) {
      if (ref.texture < 0 || static_cast<std::size_t>(ref.texture) >= model.textures.size()) return;
      const int image = model.textures[static_cast<std::size_t>(ref.texture)].image;
      if (image < 0 || static_cast<std::size_t>(image) >= spaces.size()) return;
      // Bits accumulate, so an image read both as colour and as data ends with both set; one that
      // no material reaches stays 0.
      spaces[static_cast<std::size_t>(image)] |=
          static_cast<std::uint8_t>(1u << static_cast<unsigned>(space));
    });
  }
  return spaces;
}

}  // namespace ombrix::engine
