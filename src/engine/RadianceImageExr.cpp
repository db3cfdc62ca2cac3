// OpenEXR pictures through the OpenEXR library, into the same linear RGB picture as a Radiance
// file. The library trusts the header's sizes when it makes its line and tile buffers, so the
// header is read here first, with every length checked, and a picture too large for the limits
// is refused before the library sees it; whatever the library throws becomes a message.
#include <ImathBox.h>
#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "engine/RadianceImage.h"

namespace ombrix::engine {
namespace {

constexpr std::uint32_t kExrMagic = 20000630;
// Version field flags: tiles, long names, deep data, several parts.
constexpr std::uint32_t kTiledFlag = 0x200, kDeepFlag = 0x800, kMultiPartFlag = 0x1000;
constexpr std::size_t kMaxAttributes = 1024;
// Data windows far from the origin make the library's pointer arithmetic leave the buffer.
constexpr std::int64_t kMaxOrigin = std::int64_t{1} << 24;

std::uint32_t littleU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t littleI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(littleU32(p));
}

struct ExrHeader {
  std::int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  bool hasDataWindow = false;
  std::uint32_t tileW = 0, tileH = 0;
};

// The first part's header: the attributes the library sizes its buffers by.
Result<ExrHeader> readHeader(std::span<const std::uint8_t> bytes, const HdrLimits& limits) {
  if (bytes.size() < 8 || littleU32(bytes.data()) != kExrMagic) return Error{"not an OpenEXR file"};
  const std::uint32_t version = littleU32(bytes.data() + 4);
  if ((version & 0xff) != 2) return Error{"OpenEXR version " + std::to_string(version & 0xff)};
  if (version & kDeepFlag) return Error{"deep OpenEXR data is not a picture of light"};
  if (version & kMultiPartFlag) return Error{"multi-part OpenEXR files are not supported"};
  ExrHeader h;
  std::size_t at = 8;
  // A name or type: text up to a zero byte, at most 255 characters (long names allowed).
  const auto text = [&]() -> std::optional<std::string_view> {
    const std::size_t start = at;
    while (at < bytes.size() && bytes[at] != 0) {
      if (at - start > 255) return std::nullopt;
      ++at;
    }
    if (at >= bytes.size()) return std::nullopt;
    std::string_view s(reinterpret_cast<const char*>(bytes.data()) + start, at - start);
    ++at;
    return s;
  };
  for (std::size_t n = 0;; ++n) {
    if (n > kMaxAttributes) return Error{"too many header attributes"};
    const auto name = text();
    if (!name) return Error{"the header is cut short"};
    if (name->empty()) break;
    const auto type = text();
    if (!type || bytes.size() - at < 4) return Error{"the header is cut short"};
    const std::uint32_t size = littleU32(bytes.data() + at);
    at += 4;
    if (size > bytes.size() - at) return Error{"the header is cut short"};
    const std::uint8_t* value = bytes.data() + at;
    if (*name == "dataWindow") {
      if (*type != "box2i" || size != 16) return Error{"a broken data window"};
      h.minX = littleI32(value);
      h.minY = littleI32(value + 4);
      h.maxX = littleI32(value + 8);
      h.maxY = littleI32(value + 12);
      h.hasDataWindow = true;
    } else if (*name == "tiles") {
      if (*type != "tiledesc" || size != 9) return Error{"a broken tile description"};
      h.tileW = littleU32(value);
      h.tileH = littleU32(value + 4);
    }
    at += size;
  }
  if (!h.hasDataWindow) return Error{"the header has no data window"};
  const std::int64_t width = h.maxX - h.minX + 1, height = h.maxY - h.minY + 1;
  if (width <= 0 || height <= 0) return Error{"an empty picture"};
  if (std::max({std::abs(h.minX), std::abs(h.minY), std::abs(h.maxX), std::abs(h.maxY)}) >
      kMaxOrigin)
    return Error{"the picture lies too far from the origin"};
  if (width > limits.maxDimension || height > limits.maxDimension ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
    return Error{"the picture is too large (" + std::to_string(width) + " x " +
                 std::to_string(height) + ")"};
  if (version & kTiledFlag) {
    if (h.tileW == 0 || h.tileH == 0) return Error{"tiles without a size"};
    if (h.tileW > static_cast<std::uint32_t>(limits.maxDimension) ||
        h.tileH > static_cast<std::uint32_t>(limits.maxDimension) ||
        std::uint64_t{h.tileW} * h.tileH > limits.maxPixels)
      return Error{"the tiles are too large"};
  }
  return h;
}

// The bytes as the library's input: every read is checked against what is left.
class MemoryStream final : public Imf::IStream {
 public:
  explicit MemoryStream(std::span<const std::uint8_t> bytes)
      : Imf::IStream("OpenEXR data"), bytes_(bytes) {}
  bool read(char c[], int n) override {
    if (n < 0 || static_cast<std::uint64_t>(n) > bytes_.size() - at_)
      throw std::runtime_error("the file is cut short");
    std::memcpy(c, bytes_.data() + at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return at_ < bytes_.size();
  }
  std::uint64_t tellg() override { return at_; }
  void seekg(std::uint64_t pos) override {
    if (pos > bytes_.size()) throw std::runtime_error("a position beyond the file's end");
    at_ = static_cast<std::size_t>(pos);
  }
  void clear() override {}

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

float light(float v) {
  if (!std::isfinite(v)) return v > 0 ? kHdrMaxValue : 0.0f;
  return std::clamp(v, 0.0f, kHdrMaxValue);
}

}  // namespace

bool isOpenExr(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && littleU32(bytes.data()) == kExrMagic;
}

Result<HdrImage> decodeOpenExr(std::span<const std::uint8_t> bytes, const HdrLimits& limits) {
  auto header = readHeader(bytes, limits);
  if (!header) return Error{"OpenEXR: " + header.error()};
  try {
    MemoryStream stream(bytes);
    // One thread: the worker that decodes is already off the interface's thread.
    Imf::RgbaInputFile file(stream, 0);
    const Imath::Box2i window = file.dataWindow();
    // The library read the same header; a difference means it was not the one checked.
    if (window.min.x != header->minX || window.min.y != header->minY ||
        window.max.x != header->maxX || window.max.y != header->maxY)
      return Error{"OpenEXR: the data window is not the one checked"};
    if (!(file.channels() & (Imf::WRITE_RGB | Imf::WRITE_Y)))
      return Error{"OpenEXR: the picture has no colour channels"};
    const auto width = static_cast<std::size_t>(header->maxX - header->minX + 1);
    const auto height = static_cast<std::size_t>(header->maxY - header->minY + 1);
    std::vector<Imf::Rgba> pixels(width * height);
    // The library addresses pixel (x, y) of the data window as base + x + y * width.
    const std::ptrdiff_t origin =
        static_cast<std::ptrdiff_t>(header->minX) +
        static_cast<std::ptrdiff_t>(header->minY) * static_cast<std::ptrdiff_t>(width);
    const auto base = reinterpret_cast<std::uintptr_t>(pixels.data()) -
                      static_cast<std::uintptr_t>(origin) * sizeof(Imf::Rgba);
    file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, width);
    file.readPixels(window.min.y, window.max.y);

    HdrImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(width * height * 3);
    // Rows top first, as the data window's y grows downwards.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      image.rgb[3 * i] = light(pixels[i].r);
      image.rgb[3 * i + 1] = light(pixels[i].g);
      image.rgb[3 * i + 2] = light(pixels[i].b);
    }
    return image;
  } catch (const std::bad_alloc&) {
    return Error{"OpenEXR: not enough memory for the picture"};
  } catch (const std::exception& e) {
    return Error{std::string("OpenEXR: ") + e.what()};
  } catch (...) {
    return Error{"OpenEXR: the picture cannot be read"};
  }
}

Result<HdrImage> decodeEnvironmentPicture(std::span<const std::uint8_t> bytes,
                                          const HdrLimits& limits) {
  return isOpenExr(bytes) ? decodeOpenExr(bytes, limits) : decodeRadiance(bytes, limits);
}

}  // namespace ombrix::engine
