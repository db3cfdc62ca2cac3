/*
 * Turns a data: URI into bytes in one of two ways, chosen by whether the part before the first
 * comma ends in ";base64". Base64 text goes through a lookup table built at compile time, other
 * text through percent decoding. An undecodable escape or base64 character yields nullopt rather
 * than partial bytes.
 */
#include "engine/internal/Base64.h"

#include <array>

#include "platform/HexColor.h"

namespace ombrix::engine::internal {
namespace {

constexpr std::array<std::int8_t, 256> makeTable() {
  std::array<std::int8_t, 256> t{};
  // -1 marks bytes outside the alphabet; 0 cannot, because it is the value of 'A'.
  for (auto& v : t) v = -1;
  constexpr std::string_view chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < chars.size(); ++i)
    t[static_cast<unsigned char>(chars[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kTable = makeTable();

// Data that is not base64 is URL-encoded text.
std::optional<std::vector<std::uint8_t>> percentDecode(std::string_view data) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '%') {
      out.push_back(static_cast<std::uint8_t>(data[i]));
      continue;
    }
    // An escape needs three characters from i on: "abc%4" has two left at the '%' and fails.
    if (data.size() - i < 3) return std::nullopt;
    const int hi = hexDigitValue(data[i + 1]);
    const int lo = hexDigitValue(data[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeDataUri(std::string_view uri) {
  if (uri.rfind("data:", 0) != 0) return std::nullopt;
  const std::size_t comma = uri.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view header = uri.substr(0, comma);
  std::string_view data = uri.substr(comma + 1);
  // The length test keeps the subtraction from wrapping: "data:,x" has a header of 5 characters
  // and goes to percent decoding.
  if (header.size() < 7 || header.substr(header.size() - 7) != ";base64")
    return percentDecode(data);
  std::vector<std::uint8_t> out;
  out.reserve(data.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (char c : data) {
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;  // data after padding
    const std::int8_t v = kTable[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // One leftover character carries 6 bits, too few for a byte.
  if (padding > 2 || count == 1) return std::nullopt;
  if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
  // Three characters carry 18 bits, of which the low 2 are dropped: "TWE=" gives 79236, so 77 and
  // 97, "Ma".
  if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(bits >> 10));
    out.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return out;
}

}  // namespace ombrix::engine::internal
