/*
 * Decodes a KTX2 file into RGBA8 pixels, level 0 in rgba and the smaller levels back to back in
 * mips. decodeKtx2 reads the container, settles that colour model, scheme and Vulkan format agree,
 * asks reserve about the size, and then runs checkBasisLz or checkPlain before it allocates.
 * decodeBasisLz relies on those checks to cut its slices, and decodePlain to know that its levels
 * are stored or Zstandard. Both write through levelPixels, so rgba and mips must have their final
 * size before either is called.
 */
#include "engine/ktx2/Ktx2Decoder.h"

#include <zstd.h>

#include <algorithm>
#include <optional>

#include "engine/ktx2/Etc1s.h"
#include "engine/ktx2/Ktx2Container.h"

namespace ombrix::engine::ktx2 {
namespace {

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// Vulkan's numbers for the plain 8-bit formats read here.
constexpr std::uint32_t kR8G8B8Unorm = 23, kR8G8B8Srgb = 29;
constexpr std::uint32_t kR8G8B8A8Unorm = 37, kR8G8B8A8Srgb = 43;

// ETC1S channel ids of the descriptor's samples.
constexpr std::uint8_t kEtc1sRgb = 0, kEtc1sRrr = 3, kEtc1sGgg = 4, kEtc1sAaa = 15;

// A side halves per level, rounding down, and stops at 1: 5 gives 5, 2, 1, 1. The level must stay
// below 32 for the shift to be defined, which the level limit in readContainer ensures.
std::uint32_t side(std::uint32_t s, std::uint32_t level) {
  return std::max(1u, s >> level);
}

std::size_t texels(const Container& c, std::uint32_t level) {
  return std::size_t{side(c.width, level)} * side(c.height, level);
}

// The place of each carried level below level 0 in `mips`.
std::size_t mipOffset(const Container& c, std::uint32_t level) {
  // Levels 0 and 1 both give 0, as level 0 is kept in rgba. One past the last level gives the
  // whole size: for 8 x 8 with four levels the mips start at 0, 64 and 80, and the total is 84
  // bytes.
  std::size_t at = 0;
  for (std::uint32_t l = 1; l < level; ++l) at += texels(c, l) * 4;
  return at;
}

// The span points into t, so resizing rgba or mips invalidates it.
std::span<std::uint8_t> levelPixels(const Container& c, DecodedTexture& t, std::uint32_t level) {
  if (level == 0) return t.rgba;
  return std::span<std::uint8_t>(t.mips).subspan(mipOffset(c, level), texels(c, level) * 4);
}

// Everything about an ETC1S file that can be checked before its pixels are allocated: the
// descriptor's slices, the global data and where each level's slices lie.
Result<BasisLzGlobal> checkBasisLz(const Container& c) {
  using R = Result<BasisLzGlobal>;
  const auto& d = c.descriptor;
  if (d.samples.empty() || d.samples.size() > 2)
    return R::failure("an ETC1S descriptor with " + str(d.samples.size()) + " samples");
  const std::uint8_t first = d.samples[0].channel;
  if (first != kEtc1sRgb && first != kEtc1sRrr && first != kEtc1sGgg)
    return R::failure("an ETC1S colour slice of unknown channel " + str(first));
  const bool alpha = d.samples.size() == 2;
  if (alpha && d.samples[1].channel != kEtc1sAaa)
    return R::failure("an ETC1S second slice that is not alpha");

  // The global data carries one slice descriptor per level, so global->images and c.levels share
  // an index.
  const auto levels = static_cast<std::uint32_t>(c.levels.size());
  auto global = readBasisLzGlobal(c.globalData, levels);
  if (!global) return global;
  for (std::uint32_t l = 0; l < levels; ++l) {
    const Etc1sSliceRef& ref = global->images[l];
    const std::size_t size = c.levels[l].bytes.size();
    const std::string what = "level " + str(l) + ": ";
    if (ref.flags & 0x2u) return R::failure(what + "a P-frame outside a video");
    // Offsets count from the start of the level's own bytes. The offset is tested first so that
    // size - ref.rgbOffset cannot wrap, and decodeBasisLz relies on this test when it calls
    // subspan.
    if (ref.rgbLength == 0 || ref.rgbOffset > size || ref.rgbLength > size - ref.rgbOffset)
      return R::failure(what + "the colour slice lies outside the level");
    if (alpha && (ref.alphaLength == 0 || ref.alphaOffset > size ||
                  ref.alphaLength > size - ref.alphaOffset))
      return R::failure(what + "the alpha slice lies outside the level");
  }
  return global;
}

Result<void> decodeBasisLz(const Container& c, const BasisLzGlobal& global, DecodedTexture& t) {
  const bool alpha = c.descriptor.samples.size() == 2;
  t.alpha = alpha;
  for (std::uint32_t l = 0; l < c.levels.size(); ++l) {
    const Etc1sSliceRef& ref = global.images[l];
    const std::string what = "level " + str(l) + ": ";
    auto slice = [&](std::uint32_t offset, std::uint32_t length) {
      return c.levels[l].bytes.subspan(offset, length);
    };
    auto out = levelPixels(c, t, l);
    const std::uint32_t w = side(c.width, l), h = side(c.height, l);
    if (auto ok = decodeEtc1sSlice(*global.codebook, slice(ref.rgbOffset, ref.rgbLength), w, h,
                                   false, out);
        !ok)
      return Result<void>::failure(what + ok.error());
    // Both slices go to the same pixels but touch different bytes, so alpha leaves the colours in
    // place. Without an alpha slice the fourth bytes are set to 255 here, since the colour slice
    // does not write them.
    if (alpha) {
      if (auto ok = decodeEtc1sSlice(*global.codebook, slice(ref.alphaOffset, ref.alphaLength), w,
                                     h, true, out);
          !ok)
        return Result<void>::failure(what + "alpha: " + ok.error());
    } else {
      for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    }
  }
  t.format = "KTX2 ETC1S";
  return Result<void>::success();
}

// A level's bytes as stored, or inflated from Zstandard into `scratch`, checked to be `expected`
// bytes long before anything is inflated.
Result<std::span<const std::uint8_t>> levelBytes(const Container& c, std::uint32_t l,
                                                 std::size_t expected,
                                                 std::vector<std::uint8_t>& scratch) {
  using R = Result<std::span<const std::uint8_t>>;
  // The returned span is either the file's own bytes or scratch, which the next inflated level
  // overwrites, so a level must be copied out before the next one is asked for.
  const Level& level = c.levels[l];
  if (level.uncompressedLength != expected)
    return R::failure("level " + str(l) + " holds " + str(level.uncompressedLength) +
                      " bytes where its size needs " + str(expected));
  if (c.scheme == Supercompression::None) return level.bytes;
  scratch.resize(expected);
  // Schemes other than None are inflated as Zstandard, which holds because checkPlain has refused
  // the rest. Output longer than expected makes ZSTD_decompress return an error; shorter output is
  // caught by the comparison with expected.
  const std::size_t n =
      ZSTD_decompress(scratch.data(), scratch.size(), level.bytes.data(), level.bytes.size());
  if (ZSTD_isError(n))
    return R::failure("level " + str(l) + ": Zstandard: " + ZSTD_getErrorName(n));
  if (n != expected)
    return R::failure("level " + str(l) + " inflates to " + str(n) + " bytes instead of " +
                      str(expected));
  return std::span<const std::uint8_t>(scratch);
}

// The format, the supercompression and every level's size, before pixels are allocated.
Result<void> checkPlain(const Container& c) {
  const bool rgba = c.vkFormat == kR8G8B8A8Unorm || c.vkFormat == kR8G8B8A8Srgb;
  const bool rgb = c.vkFormat == kR8G8B8Unorm || c.vkFormat == kR8G8B8Srgb;
  if (!rgba && !rgb)
    return Result<void>::failure("Vulkan format " + str(c.vkFormat) + " is not supported");
  if (c.scheme != Supercompression::None && c.scheme != Supercompression::Zstandard)
    return Result<void>::failure("this supercompression is not supported for plain texels");
  for (std::uint32_t l = 0; l < c.levels.size(); ++l) {
    // Rows are packed without padding: level 1 of a 5 x 3 RGB image is 2 x 1 texels and needs 6
    // bytes.
    const std::size_t expected = texels(c, l) * (rgba ? 4 : 3);
    if (c.levels[l].uncompressedLength != expected)
      return Result<void>::failure("level " + str(l) + " holds " +
                                   str(c.levels[l].uncompressedLength) +
                                   " bytes where its size needs " + str(expected));
  }
  return Result<void>::success();
}

Result<void> decodePlain(const Container& c, DecodedTexture& t) {
  const bool rgba = c.vkFormat == kR8G8B8A8Unorm || c.vkFormat == kR8G8B8A8Srgb;
  const std::size_t stride = rgba ? 4 : 3;
  t.alpha = rgba;
  std::vector<std::uint8_t> scratch;
  for (std::uint32_t l = 0; l < c.levels.size(); ++l) {
    auto in = levelBytes(c, l, texels(c, l) * stride, scratch);
    if (!in) return Result<void>::failure(in.error());
    auto out = levelPixels(c, t, l);
    if (rgba) {
      std::copy(in->begin(), in->end(), out.begin());
    } else {
      for (std::size_t i = 0, n = texels(c, l); i < n; ++i) {
        // Texel i moves from byte i * 3 to byte i * 4 and becomes opaque: texel 2 goes from 6 to
        // 8.
        std::copy_n(in->begin() + i * 3, 3, out.begin() + i * 4);
        out[i * 4 + 3] = 255;
      }
    }
  }
  t.format = rgba ? "KTX2 RGBA8" : "KTX2 RGB8";
  if (c.scheme == Supercompression::Zstandard) t.format += " + Zstandard";
  return Result<void>::success();
}

}  // namespace

Result<DecodedTexture> decodeKtx2(std::span<const std::uint8_t> bytes, const ReserveFn& reserve) {
  using R = Result<DecodedTexture>;
  auto container = readContainer(bytes);
  if (!container) return R::failure(container.error());
  const Container& c = *container;
  const auto& d = c.descriptor;
  if (d.transfer != kTransferLinear && d.transfer != kTransferSrgb)
    return R::failure("transfer function " + str(d.transfer) + " is neither linear nor sRGB");

  const bool etc1s = d.colorModel == kModelEtc1s;
  const bool uastc = d.colorModel == kModelUastc;
  if (etc1s != (c.scheme == Supercompression::BasisLz))
    return R::failure(etc1s ? "ETC1S data without BasisLZ supercompression"
                            : "BasisLZ supercompression of data that is not ETC1S");
  if (uastc) return R::failure("UASTC data is not decoded by this version");
  // Format 0 is Vulkan's undefined format. ETC1S must carry it and plain texels must not, so
  // checkPlain can go by the format number alone.
  if ((etc1s || uastc) != (c.vkFormat == 0))
    return R::failure("Vulkan format " + str(c.vkFormat) + " does not match its descriptor");

  // The limits first, then the checks that need no pixel memory, then the pixels.
  if (auto ok = reserve(c.width, c.height); !ok) return R::failure(ok.error());
  // Filled for ETC1S alone; the dereference in the call of decodeBasisLz depends on the same etc1s
  // test.
  std::optional<BasisLzGlobal> global;
  if (etc1s) {
    auto checked = checkBasisLz(c);
    if (!checked) return R::failure(checked.error());
    global = std::move(*checked);
  } else if (auto ok = checkPlain(c); !ok) {
    return R::failure(ok.error());
  }
  DecodedTexture t;
  t.width = c.width;
  t.height = c.height;
  t.srgb = d.transfer == kTransferSrgb;
  t.rgba.resize(texels(c, 0) * 4);
  // readContainer gives at least one level, so the subtraction cannot wrap. The offset one past
  // the last level is then the exact size of mips, 0 when there are none.
  t.mipCount = static_cast<std::uint32_t>(c.levels.size()) - 1;
  t.mips.resize(mipOffset(c, t.mipCount + 1));
  auto ok = etc1s ? decodeBasisLz(c, *global, t) : decodePlain(c, t);
  if (!ok) return R::failure(ok.error());
  return t;
}

}  // namespace ombrix::engine::ktx2
