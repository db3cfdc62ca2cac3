// Small GLB files for tests: a JSON text and optional binary data, packed into a container.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ombrix::test {

// Shifting instead of copying memory writes the low byte first on any host, the order GLB uses:
// 0x46546C67 becomes 67 6C 54 46, which reads "glTF".
inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Both parts are padded to four bytes before any length is written, so the lengths include the
// padding. JSON is padded with spaces because a parser skips them, while binary data gets zeros.
inline std::vector<std::uint8_t> makeGlb(std::string json, std::vector<std::uint8_t> bin = {},
                                         bool withBin = true) {
  while (json.size() % 4 != 0) json.push_back(' ');
  while (bin.size() % 4 != 0) bin.push_back(0);
  const bool hasBin = withBin && !bin.empty();
  std::vector<std::uint8_t> out;
  appendU32(out, 0x46546C67);
  appendU32(out, 2);
  // For "{}" and three binary bytes, each padded to 4, this is 12 + 8 + 4 + 8 + 4 = 36.
  appendU32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + (hasBin ? 8 + bin.size() : 0)));
  appendU32(out, static_cast<std::uint32_t>(json.size()));
  appendU32(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  if (hasBin) {
    appendU32(out, static_cast<std::uint32_t>(bin.size()));
    appendU32(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

// Binary data built from values of any trivially copyable type.
class Bin {
 public:
  template <class T>
  Bin& add(std::initializer_list<T> values) {
    for (const T& v : values) {
      // Copies the value's bytes as they lie in memory, so multi-byte numbers take the host's byte
      // order.
      const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
      bytes_.insert(bytes_.end(), p, p + sizeof(T));
    }
    return *this;
  }
  Bin& pad() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ombrix::test
