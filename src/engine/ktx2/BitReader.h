// Bits read least significant first from a byte span, and the canonical prefix codes (as in
// Deflate) that the block data is coded with. Reading past the end gives zero bits and marks the
// reader as overrun, which the caller checks; no read ever leaves the span.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace ombrix::engine::ktx2 {

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t bits(unsigned count) {  // count <= 32
    if (count == 0) return 0;
    fill();
    const std::uint32_t v = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
    consume(count);
    return v;
  }
  std::uint32_t peek(unsigned count) {  // count <= 32
    fill();
    return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
  }
  void consume(unsigned count) {
    buffer_ >>= count;
    held_ -= count;
  }
  // Variable-length values in chunks of `chunk` bits whose top bit says another chunk follows.
  std::uint32_t vlc(unsigned chunk);

  bool overrun() const { return overrun_; }

 private:
  void fill() {
    while (held_ <= 56) {
      std::uint64_t byte = 0;
      if (at_ < bytes_.size()) {
        byte = bytes_[at_++];
      } else if (++extra_ > 8) {
        overrun_ = true;
      }
      buffer_ |= byte << held_;
      held_ += 8;
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;
  unsigned extra_ = 0;  // zero bytes given past the end
  bool overrun_ = false;
};

// A canonical prefix code of up to 16-bit codes, decoded through one table.
class PrefixCode {
 public:
  static constexpr unsigned kMaxLength = 16;

  // Code lengths per symbol (0: unused). Fails for an over-subscribed set of lengths.
  static Result<PrefixCode> fromLengths(std::span<const std::uint8_t> lengths);
  // A code whose lengths are themselves coded (the RLE scheme of Deflate's dynamic blocks).
  static Result<PrefixCode> read(BitReader& in);

  std::size_t symbolCount() const { return symbols_; }
  bool empty() const { return table_.empty(); }

  // The next symbol, or -1 for bits that are no code.
  int decode(BitReader& in) const {
    if (table_.empty()) return -1;
    const std::uint32_t entry = table_[in.peek(maxLength_)];
    if (entry == 0) return -1;
    in.consume(entry & 0x1Fu);
    return static_cast<int>(entry >> 5);
  }

 private:
  std::vector<std::uint32_t> table_;  // by the next maxLength_ bits: symbol << 5 | length
  unsigned maxLength_ = 0;
  std::size_t symbols_ = 0;
};

}  // namespace ombrix::engine::ktx2
