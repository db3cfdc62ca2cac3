// Hexadecimal digits and "#rrggbb" colour texts: the one reader of both, for percent-encoded
// addresses and for the colours the settings hold. Pure functions, usable in constant
// expressions; a text that is not a colour gives nothing, never a guess.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrix {

// An 8-bit red, green, blue triple as written in a colour text (sRGB encoded).
struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;

  // Each channel as 0..1, still sRGB encoded.
  constexpr float red() const { return static_cast<float>(r) / 255.0f; }
  constexpr float green() const { return static_cast<float>(g) / 255.0f; }
  constexpr float blue() const { return static_cast<float>(b) / 255.0f; }
  bool operator==(const Rgb8&) const = default;
};

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a colour text: a leading sign and six hexadecimal digits. Characters after the seventh
// are ignored and the leading sign is not checked, as the background rule has always read its
// texts; a shorter text (such as the short form "#f60") or any non-hexadecimal digit among the
// six gives nothing.
constexpr std::optional<Rgb8> readHexColor(std::string_view text) {
  if (text.size() < 7) return std::nullopt;
  int channels[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    const int high = hexDigitValue(text[static_cast<std::size_t>(1 + 2 * c)]);
    const int low = hexDigitValue(text[static_cast<std::size_t>(2 + 2 * c)]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[c] = high * 16 + low;
  }
  return Rgb8{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
              static_cast<std::uint8_t>(channels[2])};
}

}  // namespace ombrix
