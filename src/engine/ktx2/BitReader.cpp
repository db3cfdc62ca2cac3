/*
 * Reads variable-length numbers and builds prefix codes as lookup tables. PrefixCode::read takes a
 * code as it is stored: it reads a small code first, decodes the real code's lengths with it, and
 * passes both sets of lengths to fromLengths. That function checks them, assigns the codes and
 * fills a table with one entry for each pattern of maxLength_ bits.
 */
#include "engine/ktx2/BitReader.h"

#include <algorithm>
#include <array>

namespace ombrix::engine::ktx2 {

// Each chunk carries chunk - 1 bits of value, lowest first, under a flag that says more follow.
// With chunk 4, reading 13 and then 2 gives 5 + (2 << 3) = 21. `chunk` must be at least 2, or
// shift would not advance.
std::uint32_t BitReader::vlc(unsigned chunk) {
  const std::uint32_t more = 1u << (chunk - 1);
  std::uint32_t v = 0;
  for (unsigned shift = 0; shift < 32; shift += chunk - 1) {
    const std::uint32_t s = bits(chunk);
    v |= (s & (more - 1)) << shift;
    if (!(s & more)) break;
  }
  return v;
}

Result<PrefixCode> PrefixCode::fromLengths(std::span<const std::uint8_t> lengths) {
  using R = Result<PrefixCode>;
  PrefixCode code;
  code.symbols_ = lengths.size();
  std::array<std::uint32_t, kMaxLength + 1> perLength{};
  for (std::uint8_t l : lengths) {
    if (l > kMaxLength) return R::failure("a code length exceeds 16 bits");
    ++perLength[l];
    code.maxLength_ = std::max<unsigned>(code.maxLength_, l);
  }
  if (code.maxLength_ == 0) return code;  // no symbol in use
  // Kraft's inequality: more codes than the lengths allow cannot be decoded.
  std::uint64_t used = 0;
  for (unsigned l = 1; l <= kMaxLength; ++l)
    used += std::uint64_t{perLength[l]} << (kMaxLength - l);
  // Lengths 1, 2, 2 use 32768 + 16384 + 16384 = 65536, exactly the limit; 1, 1, 1 would need
  // 98304. Using less is accepted and leaves table entries at 0.
  if (used > (std::uint64_t{1} << kMaxLength))
    return R::failure("a prefix code is over-subscribed");

  // The first code of each length, as Deflate assigns them.
  perLength[0] = 0;
  std::array<std::uint32_t, kMaxLength + 1> next{};
  std::uint32_t c = 0;
  for (unsigned l = 1; l <= kMaxLength; ++l) {
    // Lengths 1, 2, 2 get the codes 0, 10 and 11. Counting unused symbols in perLength[0] would
    // shift them.
    c = (c + perLength[l - 1]) << 1;
    next[l] = c;
  }
  const std::size_t size = std::size_t{1} << code.maxLength_;
  code.table_.assign(size, 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const unsigned l = lengths[s];
    if (!l) continue;
    const std::uint32_t value = next[l]++;
    std::uint32_t reversed = 0;
    for (unsigned b = 0; b < l; ++b) reversed |= ((value >> b) & 1u) << (l - 1 - b);
    const std::uint32_t entry = static_cast<std::uint32_t>(s) << 5 | l;
    // The bits above a code can be anything, so its entry repeats every 2^l places. In that
    // example symbol 0 fills places 0 and 2, symbol 1 place 1 and symbol 2 place 3.
    for (std::size_t i = reversed; i < size; i += std::size_t{1} << l) code.table_[i] = entry;
  }
  return code;
}

Result<PrefixCode> PrefixCode::read(BitReader& in) {
  using R = Result<PrefixCode>;
  static constexpr std::uint8_t kOrder[21] = {17, 18, 19, 20, 0,  8, 7,  9, 6,  10, 5,
                                              11, 4,  12, 3,  13, 2, 14, 1, 15, 16};
  const std::uint32_t total = in.bits(14);
  const std::uint32_t lengthCodes = in.bits(5);
  if (lengthCodes < 1 || lengthCodes > 21)
    return R::failure("a prefix code has " + std::to_string(lengthCodes) + " code length codes");
  std::uint8_t lengthLengths[21] = {};
  for (std::uint32_t i = 0; i < lengthCodes; ++i)
    lengthLengths[kOrder[i]] = static_cast<std::uint8_t>(in.bits(3));
  auto lengthCode = fromLengths(lengthLengths);
  if (!lengthCode) return lengthCode;

  std::vector<std::uint8_t> lengths(total, 0);
  std::uint32_t at = 0;
  while (at < total) {
    const int sym = lengthCode->decode(in);
    // Testing for overrun at each symbol also ends the loop on truncated input.
    if (sym < 0 || in.overrun()) return R::failure("a prefix code's lengths are not valid");
    if (sym <= 16) {
      lengths[at++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    std::uint32_t run = 0;
    std::uint8_t value = 0;
    // 17 stands for 3 to 10 zeros and 18 for 11 to 138; 19 repeats the previous length 3 to 6
    // times and 20 repeats it 7 to 134 times.
    if (sym == 17) {
      run = in.bits(3) + 3;
    } else if (sym == 18) {
      run = in.bits(7) + 11;
    } else {
      if (at == 0 || lengths[at - 1] == 0)
        return R::failure("a prefix code repeats a length that is not there");
      value = lengths[at - 1];
      run = sym == 19 ? in.bits(2) + 3 : in.bits(7) + 7;
    }
    if (run > total - at) return R::failure("a prefix code's lengths run past its symbols");
    std::fill_n(lengths.begin() + at, run, value);
    at += run;
  }
  return fromLengths(lengths);
}

}  // namespace ombrix::engine::ktx2
