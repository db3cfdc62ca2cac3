/*
 * Unpacks compressed vertex data and turns filtered colours back into RGBA. A stream is a header
 * byte, blocks, and a tail holding the starting element and, in version 1, the channel modes.
 * decodeMeshoptVertices reads the tail first, then unpacks each block's deltas through readGroup
 * and applies them to a running element, `last`, that carries over from block to block. Cursor
 * bounds the reads of the blocks, and the first failure ends the decode with a reason, leaving
 * earlier blocks written to `out`. The colour filter is a separate pass over plain elements.
 */
#include "engine/internal/MeshoptDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ombrix::engine::internal {
namespace {

constexpr std::size_t kGroupSize = 16;

// A bounded cursor over the blocks' part of the stream.
struct Cursor {
  const std::uint8_t* at;
  const std::uint8_t* end;

  bool take(std::size_t n, const std::uint8_t** out) {
    // Compares the bytes left, so that no pointer past the end is formed. On failure the cursor
    // stays where it was.
    if (static_cast<std::size_t>(end - at) < n) return false;
    *out = at;
    at += n;
    return true;
  }
};

// One group of 16 deltas stored in `bits` bits each (1, 2 or 4), with the sentinel's full bytes
// after them; 0 bits: all zero; 8 bits: 16 plain bytes.
bool readGroup(Cursor& c, int bits, std::uint8_t* deltas) {
  if (bits == 0) {
    std::memset(deltas, 0, kGroupSize);
    return true;
  }
  const std::uint8_t* packed = nullptr;
  if (bits == 8) {
    if (!c.take(kGroupSize, &packed)) return false;
    std::memcpy(deltas, packed, kGroupSize);
    return true;
  }
  if (!c.take(kGroupSize * static_cast<std::size_t>(bits) / 8, &packed)) return false;
  // The largest value means that the real delta follows in a byte of its own. With 2 bits, 0x1b
  // unpacks to 0, 1, 2 and 3; the 3 is the sentinel and takes the next byte after the packed four.
  const unsigned sentinel = (1u << bits) - 1;
  const int perByte = 8 / bits;
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    const std::uint8_t byte = packed[i / static_cast<std::size_t>(perByte)];
    const int slot = static_cast<int>(i % static_cast<std::size_t>(perByte));
    // One bit: least significant first; two and four bits: most significant first.
    const int shift = bits == 1 ? slot : 8 - bits * (slot + 1);
    unsigned v = (byte >> shift) & sentinel;
    if (v == sentinel) {
      const std::uint8_t* full = nullptr;
      if (!c.take(1, &full)) return false;
      v = *full;
    }
    deltas[i] = static_cast<std::uint8_t>(v);
  }
  return true;
}

// The bits per delta for a group's two header bits, by control mode (version 0: -1).
int groupBits(int control, unsigned header) {
  static constexpr int kVersion0[4] = {0, 2, 4, 8};
  static constexpr int kControl0[4] = {0, 1, 2, 4};
  static constexpr int kControl1[4] = {1, 2, 4, 8};
  // Control modes 2 and 3 do not get here: the decoder handles them without groups.
  if (control < 0) return kVersion0[header];
  return control == 0 ? kControl0[header] : kControl1[header];
}

// Maps 0, 1, 2, 3 to 0, -1, 1, -2, kept modulo 256, so small steps either way are small numbers.
std::uint8_t unzigzag8(std::uint8_t v) {
  return static_cast<std::uint8_t>((v & 1) ? ~(v >> 1) : (v >> 1));
}
std::uint16_t unzigzag16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v & 1) ? ~(v >> 1) : (v >> 1));
}
// The encoder turns each XOR delta left by r bits; this turns it back.
std::uint32_t rotateRight(std::uint32_t v, unsigned r) {
  // The mask makes the left shift 0 when r is 0, where a shift by 32 would be undefined.
  return (v >> r) | (v << ((32 - r) & 31));
}

}  // namespace

int meshoptVertexVersion(std::span<const std::uint8_t> stream) {
  if (stream.empty() || (stream[0] & 0xf0) != 0xa0) return -1;
  return stream[0] & 0x0f;
}

std::string decodeMeshoptVertices(std::span<std::uint8_t> out, std::size_t count,
                                  std::size_t stride, std::span<const std::uint8_t> stream) {
  if (stride == 0 || stride > 256 || stride % 4 != 0)
    return "stride " + std::to_string(stride) + " is not valid";
  // Dividing avoids the overflow that count * stride could have.
  if (out.size() / stride < count) return "the output is too small";
  const int version = meshoptVertexVersion(stream);
  if (version < 0) return "the stream has no vertex header";
  if (version > 1) return "vertex codec version " + std::to_string(version) + " is not known";
  const std::size_t channels = stride / 4;
  const std::size_t tailSize = stride + (version == 1 ? channels : 0);
  // The tail has a minimum size, reached by padding in front of it. Stride 12 needs 12 bytes in
  // version 0, padded to 32, and 12 + 3 = 15 in version 1, padded to 24. The blocks must end where
  // the padding starts.
  const std::size_t tailBlock = std::max<std::size_t>(tailSize, version == 1 ? 24 : 32);
  if (stream.size() < 1 + tailBlock) return "the stream is shorter than its tail";
  const std::uint8_t* tail = stream.data() + stream.size() - tailSize;
  const std::uint8_t* modes = tail + stride;  // version 1 only

  // Channel modes: 0 byte deltas, 1 16-bit deltas, 2 32-bit XOR with a rotation.
  std::vector<std::uint8_t> channelMode(channels, 0), rotation(channels, 0);
  for (std::size_t c = 0; version == 1 && c < channels; ++c) {
    const unsigned mode = modes[c] & 0x0f, high = modes[c] >> 4;
    // Only mode 2 uses the high four bits, as a rotation of 0 to 15.
    if (mode > 2 || (mode < 2 && high != 0))
      return "channel " + std::to_string(c) + " has mode byte " + std::to_string(modes[c]) +
             ", which is not valid";
    channelMode[c] = static_cast<std::uint8_t>(mode);
    rotation[c] = static_cast<std::uint8_t>(high);
  }

  std::array<std::uint8_t, 256> last{};
  std::memcpy(last.data(), tail, stride);
  Cursor cursor{stream.data() + 1, stream.data() + stream.size() - tailBlock};
  // As many elements as fit 8192 bytes, rounded down to whole groups and capped at 256. Stride 100
  // gives 81, then 80; the largest stride, 256, still gives 32. Being a multiple of 16, the size
  // leaves room for the last group's padding.
  const std::size_t maxBlock = std::min<std::size_t>((8192 / stride) & ~std::size_t{15}, 256);
  // Stored by byte position: byte k of element i is at k * maxBlock + i.
  std::vector<std::uint8_t> deltas(stride * maxBlock);

  for (std::size_t start = 0; start < count;) {
    const std::size_t elements = std::min(count - start, maxBlock);
    const std::size_t groups = (elements + kGroupSize - 1) / kGroupSize;
    // 20 elements make 2 groups, so 32 deltas are unpacked and the last 12 ignored.
    const std::size_t aligned = groups * kGroupSize;
    const std::uint8_t* control = nullptr;
    if (version == 1 && !cursor.take(channels, &control))
      return "the stream ends inside a block's control header";
    for (std::size_t k = 0; k < stride; ++k) {
      std::uint8_t* d = deltas.data() + k * maxBlock;
      int mode = -1;
      if (version == 1) {
        // One control byte serves the four bytes of a channel, two bits each, lowest first.
        mode = (control[k / 4] >> ((k % 4) * 2)) & 3;
        if (mode == 2) {  // all zero
          std::memset(d, 0, aligned);
          continue;
        }
        if (mode == 3) {  // stored as they are, one per element (no group padding)
          const std::uint8_t* literal = nullptr;
          if (!cursor.take(elements, &literal)) return "the stream ends inside a block";
          std::memcpy(d, literal, elements);
          continue;
        }
      }
      const std::uint8_t* header = nullptr;
      if (!cursor.take((groups + 3) / 4, &header)) return "the stream ends inside a block";
      for (std::size_t g = 0; g < groups; ++g) {
        const unsigned bits = (header[g / 4] >> ((g % 4) * 2)) & 3;
        if (!readGroup(cursor, groupBits(mode, bits), d + g * kGroupSize))
          return "the stream ends inside a block";
      }
    }
    // The deltas back to values, channel by channel, each from the element before.
    for (std::size_t c = 0; c < channels; ++c) {
      const std::size_t k0 = c * 4;
      const std::uint8_t* d0 = deltas.data() + k0 * maxBlock;
      for (std::size_t i = 0; i < elements; ++i) {
        std::uint8_t* element = out.data() + (start + i) * stride + k0;
        auto delta = [&](std::size_t b) { return d0[b * maxBlock + i]; };
        switch (channelMode[c]) {
          case 0:
            for (std::size_t b = 0; b < 4; ++b)
              last[k0 + b] = static_cast<std::uint8_t>(last[k0 + b] + unzigzag8(delta(b)));
            break;
          case 1:
            for (std::size_t h = 0; h < 4; h += 2) {
              // Two bytes form one little-endian number so that a carry crosses them: 0x00ff with
              // a stored 2, which means +1, gives 0x0100.
              const auto d = static_cast<std::uint16_t>(delta(h) | (delta(h + 1) << 8));
              const auto p = static_cast<std::uint16_t>(last[k0 + h] | (last[k0 + h + 1] << 8));
              const auto v = static_cast<std::uint16_t>(p + unzigzag16(d));
              last[k0 + h] = static_cast<std::uint8_t>(v);
              last[k0 + h + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            break;
          default: {
            std::uint32_t d = 0, p = 0;
            for (std::size_t b = 0; b < 4; ++b) {
              d |= std::uint32_t{delta(b)} << (8 * b);
              p |= std::uint32_t{last[k0 + b]} << (8 * b);
            }
            const std::uint32_t v = rotateRight(d, rotation[c]) ^ p;
            for (std::size_t b = 0; b < 4; ++b)
              last[k0 + b] = static_cast<std::uint8_t>(v >> (8 * b));
          }
        }
        std::memcpy(element, last.data() + k0, 4);
      }
    }
    start += elements;
  }
  // Catches a stream that holds more than `count` elements need. With a count of 0, only the
  // header byte and the tail block may be present.
  if (cursor.at != cursor.end) return "bytes are left over before the tail";
  return {};
}

bool decodeMeshoptColorFilter(std::span<std::uint8_t> data, std::size_t count, std::size_t stride) {
  if ((stride != 4 && stride != 8) || data.size() / stride < count) return false;
  const int bits = stride == 4 ? 8 : 16;
  const float maxValue = stride == 4 ? 255.0f : 65535.0f;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* e = data.data() + i * stride;
    std::int32_t in[4];
    for (int c = 0; c < 4; ++c) {
      if (bits == 8)
        in[c] = e[c];
      else
        in[c] = e[2 * c] | (e[2 * c + 1] << 8);
    }
    // The precision K from the alpha's highest bit; Co and Cg signed in the component's width.
    int msb = -1;
    for (int b = bits - 1; b >= 0; --b)
      if (in[3] & (1 << b)) {
        msb = b;
        break;
      }
    std::int32_t out[4] = {0, 0, 0, 0};
    // An alpha of 1 has its mark at bit 0 and no bits below it, so it decodes to zeros like an
    // alpha of 0.
    if (msb >= 1) {
      // A mark at bit 5 gives a scale of 63, the largest component at that precision. A stored
      // alpha of 63 loses its mark, leaving 31; doubling it with the low bit repeated gives 63
      // again, which s stretches to 255.
      const std::int32_t scale = (1 << (msb + 1)) - 1;
      const std::int32_t y = in[0];
      const std::int32_t co =
          bits == 8 ? static_cast<std::int8_t>(in[1]) : static_cast<std::int16_t>(in[1]);
      const std::int32_t cg =
          bits == 8 ? static_cast<std::int8_t>(in[2]) : static_cast<std::int16_t>(in[2]);
      std::int32_t a = in[3] & (scale >> 1);
      a = (a << 1) | (a & 1);
      // Y 100, Co 10 and Cg -5 give red 115, green 95 and blue 95. Other inputs can leave the
      // range, hence the clamp below.
      const std::int32_t rgba[4] = {y + co - cg, y + cg, y - co - cg, a};
      const float s = maxValue / static_cast<float>(scale);
      for (int c = 0; c < 4; ++c)
        out[c] = static_cast<std::int32_t>(
            std::clamp(std::round(static_cast<float>(rgba[c]) * s), 0.0f, maxValue));
    }
    for (int c = 0; c < 4; ++c) {
      if (bits == 8) {
        e[c] = static_cast<std::uint8_t>(out[c]);
      } else {
        e[2 * c] = static_cast<std::uint8_t>(out[c]);
        e[2 * c + 1] = static_cast<std::uint8_t>(out[c] >> 8);
      }
    }
  }
  return true;
}

}  // namespace ombrix::engine::internal
