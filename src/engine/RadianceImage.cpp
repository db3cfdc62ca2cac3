/*
 * Decodes a Radiance RGBE picture held in memory into linear float RGB. The header is read line by
 * line up to a blank line, then the size line, and the size is held against the limits before
 * pixel memory is taken. One Reader carries the position through all of this, so header, size and
 * scanlines must be read in file order. Each scanline is unpacked into a shared row buffer of byte
 * quads, then turned into floats in the result. The first failure ends decoding with an error and
 * no partial picture.
 */
#include "engine/RadianceImage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix::engine {
namespace {

constexpr std::size_t kMaxHeaderLine = 4096;
// Counts the lines between the signature and the blank line; neither of those two is included.
constexpr std::size_t kMaxHeaderLines = 256;

// A cursor over the caller's bytes, which it does not own: the views and pointers it returns are
// valid only as long as those bytes.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool atEnd() const { return at_ >= bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }
  // One text line without its newline; nothing when the file ends first or the line is too long.
  std::optional<std::string_view> line() {
    const std::size_t start = at_;
    while (at_ < bytes_.size() && bytes_[at_] != '\n') {
      if (at_ - start >= kMaxHeaderLine) return std::nullopt;
      ++at_;
    }
    if (at_ >= bytes_.size()) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes_.data()) + start, at_ - start);
    ++at_;
    // With the carriage return dropped, a "\r\n" line counts as empty and can end the header.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
  }
  const std::uint8_t* take(std::size_t n) {
    // Comparing n with what is left, rather than adding it to the position, cannot overflow; on
    // failure the position stays put.
    if (left() < n) return nullptr;
    const std::uint8_t* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }
  std::optional<std::uint8_t> peekAt(std::size_t offset) const {
    if (left() <= offset) return std::nullopt;
    return bytes_[at_ + offset];
  }

 private:
  std::span<const std::uint8_t> bytes_;
  // Never passes bytes_.size(), so the subtraction in left() cannot wrap.
  std::size_t at_ = 0;
};

// "-Y <height> +X <width>": rows top first, left to right, the layout every writer uses.
bool readSize(std::string_view text, int& width, int& height) {
  auto number = [&](std::string_view& s, int& out) {
    std::size_t i = 0;
    long long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = v * 10 + (s[i] - '0');
      // Checked at each digit, so a long string of digits cannot overflow v and the cast to int
      // always fits.
      if (v > 1'000'000) return false;
      ++i;
    }
    if (i == 0) return false;
    out = static_cast<int>(v);
    s.remove_prefix(i);
    return true;
  };
  if (!text.starts_with("-Y ")) return false;
  text.remove_prefix(3);
  if (!number(text, height)) return false;
  if (!text.starts_with(" +X ")) return false;
  text.remove_prefix(4);
  if (!number(text, width)) return false;
  // Anything after the width makes the line invalid.
  return text.empty();
}

float channel(std::uint8_t mantissa, float scale) {
  return std::min((static_cast<float>(mantissa) + 0.5f) * scale, kHdrMaxValue);
}

void toFloat(const std::uint8_t* rgbe, float* out) {
  // Exponent zero means black; without this case the half added in channel() would leave a tiny
  // non-zero value.
  if (rgbe[3] == 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  // 128 is the exponent's bias and 8 makes the mantissa byte a fraction. Exponent 129 gives a
  // scale of 1/128, so mantissa 128 becomes 128.5 / 128, about 1.004.
  const float scale = std::ldexp(1.0f, static_cast<int>(rgbe[3]) - (128 + 8));
  for (int c = 0; c < 3; ++c) out[c] = channel(rgbe[c], scale);
}

// One scanline of RGBE quads into `line` (width x 4 bytes).
Result<void> readScanline(Reader& in, std::vector<std::uint8_t>& line, int width) {
  const auto w = static_cast<std::size_t>(width);
  // Peeking leaves the four bytes in place, since in the flat form they are already the first
  // pixel.
  const auto b0 = in.peekAt(0), b1 = in.peekAt(1), b2 = in.peekAt(2), b3 = in.peekAt(3);
  if (!b0 || !b1 || !b2 || !b3) return Error{"the picture's data ends early"};
  const bool runLength = width >= 8 && width < 32768 && *b0 == 2 && *b1 == 2 && (*b2 & 0x80) == 0;
  if (runLength) {
    // The length is big-endian: a width of 1024 is stored as 2, 2, 4, 0.
    if (((*b2 << 8) | *b3) != width) return Error{"a scanline's length does not match the width"};
    in.take(4);
    // Four planes (red, green, blue, exponent), each in runs and literal stretches.
    for (std::size_t plane = 0; plane < 4; ++plane) {
      std::size_t x = 0;
      while (x < w) {
        const std::uint8_t* count = in.take(1);
        if (!count) return Error{"the picture's data ends early"};
        // Above 128 is a run of count - 128 copies (131 repeats one byte 3 times); 1 to 128 is
        // that many literal bytes.
        if (*count > 128) {
          const std::size_t run = *count - 128u;
          const std::uint8_t* value = in.take(1);
          if (!value) return Error{"the picture's data ends early"};
          // x < w holds inside the loop, so w - x cannot wrap.
          if (run > w - x) return Error{"a run goes past the end of its scanline"};
          for (std::size_t i = 0; i < run; ++i) line[(x + i) * 4 + plane] = *value;
          x += run;
        } else {
          const std::size_t n = *count;
          if (n == 0 || n > w - x) return Error{"a stretch goes past the end of its scanline"};
          const std::uint8_t* values = in.take(n);
          if (!values) return Error{"the picture's data ends early"};
          for (std::size_t i = 0; i < n; ++i) line[(x + i) * 4 + plane] = values[i];
          x += n;
        }
      }
    }
    return {};
  }
  // Flat quads, where (1, 1, 1, n) repeats the previous quad (n shifted by 8 per repeat marker).
  std::size_t x = 0;
  int shift = 0;
  while (x < w) {
    const std::uint8_t* q = in.take(4);
    if (!q) return Error{"the picture's data ends early"};
    if (q[0] == 1 && q[1] == 1 && q[2] == 1) {
      if (x == 0) return Error{"a repeat has no pixel before it"};
      // Markers in a row supply successive bytes of one count, low byte first: n = 4 then n = 1
      // repeats 4 + 256 = 260 pixels. Shifts 0, 8 and 16 pass; a fourth marker in a row is
      // refused.
      if (shift > 16) return Error{"a repeat count is too large"};
      const std::size_t repeat = static_cast<std::size_t>(q[3]) << shift;
      if (repeat > w - x) return Error{"a repeat goes past the end of its scanline"};
      for (std::size_t i = 0; i < repeat; ++i)
        std::copy_n(&line[(x - 1) * 4], 4, &line[(x + i) * 4]);
      x += repeat;
      shift += 8;
    } else {
      std::copy_n(q, 4, &line[x * 4]);
      ++x;
      // An ordinary pixel ends the marker sequence, so the next repeat starts again at the low
      // byte.
      shift = 0;
    }
  }
  return {};
}

}  // namespace

Result<HdrImage> decodeRadiance(std::span<const std::uint8_t> bytes, const HdrLimits& limits) {
  Reader in(bytes);
  auto first = in.line();
  if (!first || !first->starts_with("#?"))
    return Error{"not a Radiance picture (no \"#?\" signature)"};
  bool rgbe = false;
  std::size_t lines = 0;
  for (;;) {
    auto text = in.line();
    if (!text) return Error{"the picture's header does not end"};
    if (text->empty()) break;
    if (++lines > kMaxHeaderLines) return Error{"the picture's header is too long"};
    if (text->starts_with("FORMAT=")) {
      // Header lines other than FORMAT are counted but otherwise ignored.
      if (*text != "FORMAT=32-bit_rle_rgbe")
        return Error{"unsupported picture format " + std::string(text->substr(7))};
      rgbe = true;
    }
  }
  (void)rgbe;  // a missing FORMAT line means RGBE by the format's convention
  auto sizeLine = in.line();
  int width = 0, height = 0;
  if (!sizeLine || !readSize(*sizeLine, width, height))
    return Error{"unsupported picture layout (only \"-Y height +X width\" is read)"};
  // The product is taken in 64 bits. With the default limits 16384 x 1024 just fits, while 16384 x
  // 1025 is refused though both sides are allowed.
  if (width < 1 || height < 1 || width > limits.maxDimension || height > limits.maxDimension ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
    return Error{"the picture's size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is beyond the limit"};
  // Each scanline needs at least a few bytes: a file far too short is refused before the
  // picture's memory is taken.
  if (in.left() < static_cast<std::size_t>(height) * 4)
    return Error{"the picture's data ends early"};

  HdrImage image;
  image.width = width;
  image.height = height;
  try {
    image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // Reused for every row: a successful readScanline fills all width quads, so nothing from the
    // row before shows through.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
      if (auto r = readScanline(in, line, width); !r) return Error{r.error()};
      float* row = image.rgb.data() + static_cast<std::size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x)
        toFloat(&line[static_cast<std::size_t>(x) * 4], row + static_cast<std::size_t>(x) * 3);
    }
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
  return image;
}

}  // namespace ombrix::engine
