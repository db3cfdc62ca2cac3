/*
 * Turns the bytes of a PNG, JPEG, WebP or KTX2 image into an Image, choosing the decoder by the
 * leading bytes, not by a name or declared type. The PNG, JPEG and WebP decoders first read the
 * size from the header, pass it through reserve, and only then allocate and fill the pixels, so an
 * image over the limits is refused before its buffer exists. KTX2 data goes to its own decoder,
 * which is given reserve as a callback. The optional budget is the one piece of state that calls
 * can share, and it is atomic so that several threads can decode at once.
 */
#include "engine/ImageDecoder.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/AllocationFaults.h"
#include "engine/ktx2/Ktx2Container.h"
#include "engine/ktx2/Ktx2Decoder.h"

namespace ombrix::engine {
namespace {

bool isPng(std::span<const std::uint8_t> b) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

// The third 0xFF begins the marker that follows the start-of-image marker FF D8, which makes a
// chance match less likely than two bytes would.
bool isJpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Bytes 4 to 7 hold the RIFF chunk size, which differs from file to file, so they are skipped; the
// size check covers the read up to byte 11.
bool isWebp(std::span<const std::uint8_t> b) {
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
         std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

// Checks the size against the limits and takes it from the budget.
Result<void> reserve(std::uint32_t width, std::uint32_t height, const ImageLimits& limits,
                     std::atomic<std::uint64_t>* budget) {
  if (width == 0 || height == 0) return Result<void>::failure("image has no pixels");
  if (width > limits.maxDimension || height > limits.maxDimension) {
    return Result<void>::failure("image of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels exceeds the limit of " +
                                 std::to_string(limits.maxDimension));
  }
  // The first factor is widened so that the product is made in 64 bits: 40000 x 40000 x 4 is
  // 6,400,000,000, which would wrap in 32.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  // Runs ahead of the memory checks, so it is also told of sizes that are then refused.
  beforeAllocation(AllocationSite::ImagePixels, bytes);
  // Without a budget, maxBytes bounds this image alone; with one, maxBytes is not consulted and
  // only the remaining budget counts.
  if (!budget) {
    if (bytes > limits.maxBytes)
      return Result<void>::failure("image needs more memory than allowed");
    return Result<void>::success();
  }
  // A failed exchange reloads left, so the check is repeated on the current value and the budget
  // cannot wrap below zero. Say 100,000,000 bytes are left and two threads each want a 4096 x 4096
  // image (67,108,864 bytes): one leaves 32,891,136, the other's exchange fails, it sees the new
  // value and is refused.
  std::uint64_t left = budget->load();
  do {
    if (bytes > left) return Result<void>::failure("images need more memory than allowed");
  } while (!budget->compare_exchange_weak(left, left - bytes));
  return Result<void>::success();
}

Result<Image> decodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                        std::atomic<std::uint64_t>* budget) {
  png_image png;
  // libpng's simplified API requires a zeroed struct with the version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    std::string message = std::string("PNG: ") + png.message;
    png_image_free(&png);
    return Result<Image>::failure(message);
  }
  // Frees libpng's read state on every later return, and also when the resize below throws.
  auto guard = std::unique_ptr<png_image, void (*)(png_image*)>(&png, png_image_free);
  if (auto ok = reserve(png.width, png.height, limits, budget); !ok) {
    return Result<Image>::failure("PNG: " + ok.error());
  }
  // Must be set between the two read calls: libpng then converts palette, grey and 16-bit files to
  // four 8-bit channels, which is what the buffer size counts on.
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.mimeType = "image/png";
  image.width = png.width;
  image.height = png.height;
  image.rgba.resize(std::size_t{png.width} * png.height * 4);
  // A row stride of 0 means tightly packed rows; no background colour is needed because the alpha
  // channel is kept.
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    return Result<Image>::failure(std::string("PNG: ") + png.message);
  }
  return image;
}

Result<Image> decodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                         std::atomic<std::uint64_t>* budget) {
  auto handle = std::unique_ptr<void, int (*)(tjhandle)>(tjInitDecompress(), tjDestroy);
  if (!handle) return Result<Image>::failure("JPEG: decoder cannot start");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // unsigned long has 32 bits on some platforms, Windows among them, so a larger size would be cut
  // short by the cast.
  if (bytes.size() > 0xFFFFFFFFu ||
      tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                          &width, &height, &subsampling, &colorspace) != 0) {
    return Result<Image>::failure(std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
  }
  // Tested while the values are still signed, since a negative one would become a huge number in
  // the casts below.
  if (width <= 0 || height <= 0) return Result<Image>::failure("JPEG: image has no pixels");
  if (auto ok = reserve(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        limits, budget);
      !ok) {
    return Result<Image>::failure("JPEG: " + ok.error());
  }
  Image image;
  image.mimeType = "image/jpeg";
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  // A progressive file with a huge number of scans is refused rather than decoded for minutes.
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    image.rgba.data(), width, 0, height, TJPF_RGBA,
                    TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0) {
    // A warning (a truncated but readable file, say) still gives an image.
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING) {
      return Result<Image>::failure(std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
    }
  }
  return image;
}

const char* webpStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "the data ends early";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "a feature that is not supported";
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return "the data is not valid";
  }
}

Result<Image> decodeWebp(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                         std::atomic<std::uint64_t>* budget) {
  // The header gives the size before any pixel is decoded, so the limits apply first.
  WebPBitstreamFeatures features;
  if (VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
      status != VP8_STATUS_OK) {
    return Result<Image>::failure(std::string("WebP: ") + webpStatus(status));
  }
  // Refused ahead of reserve, so an animated file takes nothing from the budget.
  if (features.has_animation)
    return Result<Image>::failure("WebP: animated images are not supported");
  if (features.width <= 0 || features.height <= 0)
    return Result<Image>::failure("WebP: image has no pixels");
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  if (auto ok = reserve(width, height, limits, budget); !ok) {
    return Result<Image>::failure("WebP: " + ok.error());
  }
  Image image;
  image.mimeType = "image/webp";
  image.width = width;
  image.height = height;
  image.rgba.resize(std::size_t{width} * height * 4);
  // Rows are width * 4 bytes apart without padding, matching the buffer size; a null return means
  // that decoding failed.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.rgba.data(), image.rgba.size(),
                          static_cast<int>(width * 4))) {
    return Result<Image>::failure("WebP: the image data cannot be decoded");
  }
  return image;
}

Result<Image> decodeKtx2(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                         std::atomic<std::uint64_t>* budget) {
  // The dimensions become known inside the KTX2 decoder, so it receives the limit and budget check
  // as a function to call with them.
  auto decoded = ktx2::decodeKtx2(bytes, [&](std::uint32_t width, std::uint32_t height) {
    return reserve(width, height, limits, budget);
  });
  if (!decoded) return Result<Image>::failure("KTX2: " + decoded.error());
  Image image;
  image.mimeType = "image/ktx2";
  // A non-empty encoding takes precedence over the MIME type in imageFormatName.
  image.encoding = std::move(decoded->format);
  image.width = decoded->width;
  image.height = decoded->height;
  image.rgba = std::move(decoded->rgba);
  // Mip levels that came with the file; the other decoders here leave these two fields at their
  // defaults.
  image.carriedMips = std::move(decoded->mips);
  image.carriedLevels = decoded->mipCount;
  return image;
}

}  // namespace

// The encoding wins, then the known MIME types get short names. Another type is returned as it
// stands, so "image/ktx2" without an encoding stays "image/ktx2", and an empty one gives "image".
std::string imageFormatName(const Image& image) {
  if (!image.encoding.empty()) return image.encoding;
  if (image.mimeType == "image/png") return "PNG";
  if (image.mimeType == "image/jpeg") return "JPEG";
  if (image.mimeType == "image/webp") return "WebP";
  return image.mimeType.empty() ? "image" : image.mimeType;
}

Result<Image> decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                          std::atomic<std::uint64_t>* budget) {
  // The pixel buffers are sized from the file's header, so running out of memory is an expected
  // outcome and is returned as a failure of this image instead of leaving as an exception. The
  // decoders' owning pointers release the library state during the unwinding.
  try {
    if (isPng(bytes)) return decodePng(bytes, limits, budget);
    if (isJpeg(bytes)) return decodeJpeg(bytes, limits, budget);
    if (isWebp(bytes)) return decodeWebp(bytes, limits, budget);
    if (ktx2::hasKtx2Signature(bytes)) return decodeKtx2(bytes, limits, budget);
  } catch (const std::bad_alloc&) {
    return Result<Image>::failure("out of memory");
  }
  return Result<Image>::failure("not a PNG, JPEG or WebP image");
}

}  // namespace ombrix::engine
