// The compressed vertex stream's own decoder: version 0 against the system library, version 1
// against streams written here by hand after the format's description, the colour filter against
// values worked out by hand, and damaged streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/internal/MeshoptDecoder.h"

namespace ombrix::engine::internal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes that are neither random nor smooth: slow ramps, a constant, noise.
Bytes sampleData(std::size_t count, std::size_t stride, std::uint32_t seed) {
  Bytes out(count * stride);
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t k = 0; k < stride; ++k) {
      // The state advances for each byte, not just the noise ones, so the noise depends on the
      // stride as well as on the seed. The same arguments give the same bytes on every run.
      state = state * 1664525u + 1013904223u;
      std::uint8_t v = 0;
      switch (k % 4) {
        case 0:
          v = static_cast<std::uint8_t>(i * 3 + k);
          break;
        case 1:
          // Changes once every seven elements, so most deltas of this byte position are zero and
          // the rest are one.
          v = static_cast<std::uint8_t>(i / 7);
          break;
        case 2:
          v = 42;
          break;
        default:
          v = static_cast<std::uint8_t>(state >> 24);
          break;
      }
      out[i * stride + k] = v;
    }
  return out;
}

// A version 1 stream written the way the format describes it: per byte position a control mode
// (0: bit lengths 0/1/2/4, 1: 1/2/4/8, 2: all zero, 3: literal), per 4-byte channel a delta mode
// (0: bytes, 1: 16-bit, 2: 32-bit XOR with a rotation).
struct V1Layout {
  std::vector<int> control;                   // stride entries
  // The rotation counts only in mode 2. encodeV1 still writes it into the mode byte for the other
  // modes, so it should be 0 there.
  std::vector<std::pair<int, int>> channels;  // stride / 4 entries: mode, rotation
};

// Folds the sign into the lowest bit, so that small differences of either sign become small
// unsigned bytes that fit few bits: 0xff (-1) becomes 1, 1 becomes 2, and 0xfc (-4) becomes 7.
std::uint8_t zigzag8(std::uint8_t v) {
  return static_cast<std::uint8_t>((v & 0x80) ? ~(v << 1) : (v << 1));
}
// The same folding over 16 bits. The two halves of the result are stored at separate byte
// positions, so a small difference leaves the high byte zero.
std::uint16_t zigzag16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v & 0x8000) ? ~(v << 1) : (v << 1));
}

// Appends one group of exactly 16 deltas, so d must point at 16 readable bytes. Lengths 0 and 8
// are the plain cases, nothing at all and the bytes as they are. The other lengths pack the values
// into 2 * bits bytes and put those that do not fit behind them, in order.
void writeGroup(Bytes& out, const std::uint8_t* d, int bits) {
  if (bits == 0) return;
  if (bits == 8) {
    out.insert(out.end(), d, d + 16);
    return;
  }
  // The largest value of the bit length is kept as an escape, so a delta equal to it has to be
  // written out too. With 2 bits the values 0, 1 and 2 are stored in place, while 3 and above
  // become 3 plus an extra byte.
  const unsigned sentinel = (1u << bits) - 1;
  Bytes packed(static_cast<std::size_t>(2 * bits), 0), extra;
  const int perByte = 8 / bits;
  for (int i = 0; i < 16; ++i) {
    unsigned v = d[i];
    if (v >= sentinel) {
      extra.push_back(d[i]);
      v = sentinel;
    }
    // Lengths 2 and 4 fill a byte from the top: with 4 bits, slot 0 is shifted by 4 and slot 1 by
    // 0, so the folded deltas 1 and 7 give 0x17.
    const int slot = i % perByte;
    const int shift = bits == 1 ? slot : 8 - bits * (slot + 1);  // 1 bit: low bit first
    packed[static_cast<std::size_t>(i / perByte)] |= static_cast<std::uint8_t>(v << shift);
  }
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), extra.begin(), extra.end());
}

// Writes the version byte, then the blocks, then the tail. Each block holds one control byte per
// channel followed by the data of each byte position in turn. The stride must be a multiple of 4,
// baseline must hold stride bytes, and layout needs an entry for each byte position and each
// channel.
Bytes encodeV1(const Bytes& data, std::size_t count, std::size_t stride, const V1Layout& layout,
               const Bytes& baseline) {
  Bytes out = {0xa1};
  // Elements per block: what fits into 8192 bytes, rounded down to whole groups of 16 and capped
  // at 256. Stride 12 gives 682, then 672, then 256, while stride 64 would give 128.
  const std::size_t maxBlock = std::min<std::size_t>((8192 / stride) & ~std::size_t{15}, 256);
  // The element the next delta is taken against. It starts as the baseline and is not reset
  // between blocks, so the first element of a block follows on from the last one of the block
  // before.
  Bytes last = baseline;
  for (std::size_t start = 0; start < count;) {
    const std::size_t n = std::min(count - start, maxBlock);
    const std::size_t groups = (n + 15) / 16;
    // One row of deltas per byte position, because the stream stores each position separately.
    // Rows are filled up with zeros to whole groups: 40 elements take 3 groups, or 48 bytes.
    std::vector<Bytes> deltas(stride, Bytes(groups * 16, 0));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* v = data.data() + (start + i) * stride;
      for (std::size_t c = 0; c < stride / 4; ++c) {
        const std::size_t k = c * 4;
        const auto [mode, rot] = layout.channels[c];
        if (mode == 0) {
          for (std::size_t b = 0; b < 4; ++b)
            deltas[k + b][i] = zigzag8(static_cast<std::uint8_t>(v[k + b] - last[k + b]));
        } else if (mode == 1) {
          for (std::size_t h = 0; h < 4; h += 2) {
            const auto now = static_cast<std::uint16_t>(v[k + h] | (v[k + h + 1] << 8));
            const auto was = static_cast<std::uint16_t>(last[k + h] | (last[k + h + 1] << 8));
            // The subtraction wraps at 16 bits before the sign is folded in, so a step from 0xffff
            // to 0 counts as +1 and becomes 2.
            const std::uint16_t z = zigzag16(static_cast<std::uint16_t>(now - was));
            deltas[k + h][i] = static_cast<std::uint8_t>(z);
            deltas[k + h + 1][i] = static_cast<std::uint8_t>(z >> 8);
          }
        } else {
          std::uint32_t now = 0, was = 0;
          std::memcpy(&now, v + k, 4);
          std::memcpy(&was, last.data() + k, 4);
          const std::uint32_t x = now ^ was;
          const auto r = static_cast<unsigned>(rot);
          // Rotates left. The mask keeps the right shift below 32 when the rotation is 0, since
          // shifting a 32-bit value by 32 is undefined. Both halves are then x itself.
          const std::uint32_t d = (x << r) | (x >> ((32 - r) & 31));
          for (std::size_t b = 0; b < 4; ++b)
            deltas[k + b][i] = static_cast<std::uint8_t>(d >> (8 * b));
        }
      }
      std::memcpy(last.data(), v, stride);
    }
    // Two bits per byte position, the first position lowest: modes 0, 2, 2, 2 give 0xa8. All
    // control bytes of a block come before its data.
    for (std::size_t c = 0; c < stride / 4; ++c) {
      std::uint8_t control = 0;
      for (std::size_t b = 0; b < 4; ++b)
        control |= static_cast<std::uint8_t>(layout.control[c * 4 + b] << (2 * b));
      out.push_back(control);
    }
    for (std::size_t k = 0; k < stride; ++k) {
      const int control = layout.control[k];
      const Bytes& d = deltas[k];
      // This mode writes no bytes, so a delta other than zero would be lost. The check reports a
      // layout that does not suit the data, instead of leaving it to look like a decoding error.
      if (control == 2) {
        EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](std::uint8_t x) { return x == 0; }))
            << "control mode 2 on byte " << k << ", whose deltas are not all zero";
        continue;
      }
      // Literal bytes cover the n real elements only. Unlike the grouped modes, they carry no
      // header and none of the zero filling.
      if (control == 3) {
        out.insert(out.end(), d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n));
        continue;
      }
      // The row is the control mode, the column the 2-bit value in the group header. Four bits are
      // therefore header 3 in mode 0 but header 2 in mode 1.
      static constexpr int kBits[2][4] = {{0, 1, 2, 4}, {1, 2, 4, 8}};
      Bytes header((groups + 3) / 4, 0), body;
      for (std::size_t g = 0; g < groups; ++g) {
        const std::uint8_t* group = d.data() + g * 16;
        // The smallest of the lengths this control mode offers.
        int best = -1;
        // A length of 0 bits gets this size when the group has a delta other than zero, so it
        // cannot be picked. The other lengths can hold any group, so one is always found. Sixteen
        // deltas of 5 in mode 0 cost 18 bytes at 1 bit, 20 at 2 bits and 8 at 4 bits.
        std::size_t bestSize = SIZE_MAX;
        for (int h = 0; h < 4; ++h) {
          const int bits = kBits[control][h];
          std::size_t size = 0;
          if (bits == 0)
            size = std::all_of(group, group + 16, [](std::uint8_t x) { return x == 0; }) ? 0
                                                                                         : SIZE_MAX;
          else if (bits == 8)
            size = 16;
          else
            size = static_cast<std::size_t>(2 * bits) +
                   static_cast<std::size_t>(std::count_if(
                       group, group + 16, [&](std::uint8_t x) { return x >= (1u << bits) - 1; }));
          // The strict comparison keeps the shorter bit length when two sizes are equal.
          if (size < bestSize) {
            bestSize = size;
            best = h;
          }
        }
        // Four groups share a header byte, the first in the lowest bits. All headers of a byte
        // position precede its groups, which is why the body is collected separately.
        header[g / 4] |= static_cast<std::uint8_t>(best << (2 * (g % 4)));
        writeGroup(body, group, kBits[control][best]);
      }
      out.insert(out.end(), header.begin(), header.end());
      out.insert(out.end(), body.begin(), body.end());
    }
    start += n;
  }
  // The tail is the baseline and one mode byte per channel, with zeros put in front until it has
  // 24 bytes. Stride 4 needs 5 bytes and gets 19 zeros, stride 16 needs 20 and gets 4.
  const std::size_t tail = stride + stride / 4;
  out.insert(out.end(), tail < 24 ? 24 - tail : 0, 0);
  out.insert(out.end(), baseline.begin(), baseline.end());
  for (const auto& [mode, rot] : layout.channels)
    out.push_back(static_cast<std::uint8_t>(mode | (rot << 4)));
  return out;
}

TEST(MeshoptDecoder, ReadsTheFormatsOwnFourBitExampleInBothVersions) {
  // Sixteen elements of 4 bytes; byte 0 holds the example's deltas after the baseline 10, the
  // other bytes stay at their baseline.
  const Bytes example = {0x17, 0x5f, 0xf0, 0xbc, 0x77, 0xa9, 0x21, 0x00, 0x34, 0xb5};
  // Worked through for the first bytes: -1 and -4 fold to 1 and 7, hence 0x17. Then -3 folds to 5
  // and 26 to 52, which is too large for four bits, hence 0x5f with 0x34 behind the packed bytes.
  // The only other escape is -91, which folds to 181, or 0xb5.
  const int deltas[16] = {-1, -4, -3, 26, -91, 0, -6, 6, -4, -4, 5, -5, 1, -1, 0, 0};
  const Bytes baseline = {10, 20, 30, 40};
  Bytes expected;
  int value = 10;
  for (int d : deltas) {
    // The sum may leave the byte range and wraps in the cast: 28 - 91 is -63, stored as 193.
    value += d;
    expected.insert(expected.end(), {static_cast<std::uint8_t>(value), 20, 30, 40});
  }
  // Version 0: a header of 2 bits per group (2: four bits), then the group; the other byte
  // positions have all-zero groups; the tail padded to 32 bytes.
  Bytes v0 = {0xa0, 0x02};
  v0.insert(v0.end(), example.begin(), example.end());
  // One header byte for each of the other three byte positions. Header 0 means zero bits, so no
  // group data follows.
  v0.insert(v0.end(), {0x00, 0x00, 0x00});
  v0.insert(v0.end(), 28, 0);
  v0.insert(v0.end(), baseline.begin(), baseline.end());
  // Version 1: a control byte (byte 0 in mode 0, where header 3 means four bits; the rest all
  // zero), the one data block, the tail with the channel's mode padded to 24 bytes.
  Bytes v1 = {0xa1, 0xa8, 0x03};
  v1.insert(v1.end(), example.begin(), example.end());
  // Nineteen zeros, four baseline bytes and one mode byte make up the 24.
  v1.insert(v1.end(), 19, 0);
  v1.insert(v1.end(), baseline.begin(), baseline.end());
  v1.push_back(0);

  for (const Bytes* stream : {&v0, &v1}) {
    Bytes out(64);
    EXPECT_EQ(decodeMeshoptVertices(out, 16, 4, *stream), "");
    EXPECT_EQ(out, expected);
  }
  // The library reads the handwritten version 0 stream too, which confirms the stream itself apart
  // from our decoder.
  Bytes library(64);
  ASSERT_EQ(meshopt_decodeVertexBuffer(library.data(), 16, 4, v0.data(), v0.size()), 0);
  EXPECT_EQ(library, expected);
}

TEST(MeshoptDecoder, VersionZeroMatchesTheSystemLibrary) {
  // Strides and counts around the group (16) and block (8192 bytes or 256 elements) sizes.
  const std::pair<std::size_t, std::size_t> shapes[] = {
      {4, 1}, {4, 300}, {12, 15}, {12, 17}, {16, 256}, {16, 1000}, {64, 200}, {256, 40}};
  // By the block rule, 300 elements of stride 4 split into 256 and 44, 200 of stride 64 into 128
  // and 72, and 40 of stride 256 into 32 and 8. Counts 15 and 17 lie on either side of one group.
  for (const auto& [stride, count] : shapes) {
    const Bytes data = sampleData(count, stride, static_cast<std::uint32_t>(stride * count));
    Bytes stream(meshopt_encodeVertexBufferBound(count, stride));
    // The bound is only an upper limit. The stream has to be cut to the size really written,
    // because the tail is found from the end.
    stream.resize(
        meshopt_encodeVertexBuffer(stream.data(), stream.size(), data.data(), count, stride));
    // The library decides which version it writes, and the comparison is meant for version 0 only,
    // so any other version stops the test here.
    ASSERT_EQ(meshoptVertexVersion(stream), 0);
    Bytes ours(count * stride), theirs(count * stride);
    ASSERT_EQ(
        meshopt_decodeVertexBuffer(theirs.data(), count, stride, stream.data(), stream.size()), 0);
    EXPECT_EQ(decodeMeshoptVertices(ours, count, stride, stream), "") << stride << "x" << count;
    EXPECT_EQ(ours, theirs) << stride << "x" << count;
    EXPECT_EQ(ours, data) << stride << "x" << count;
  }
}

TEST(MeshoptDecoder, VersionOneDecodesEveryControlAndChannelMode) {
  struct Case {
    std::size_t stride, count;
    V1Layout layout;
  };
  // Control mode 2 (no data) only on the constant byte of a byte-delta channel.
  const Case cases[] = {
      {4, 40, {{0, 1, 2, 3}, {{0, 0}}}},
      {8, 300, {{1, 0, 0, 1, 3, 3, 1, 0}, {{1, 0}, {2, 0}}}},
      {12, 17, {{0, 0, 1, 0, 1, 1, 2, 1, 0, 1, 3, 3}, {{2, 5}, {0, 0}, {1, 0}}}},
      {16,
       600,
       {{1, 1, 0, 1, 0, 0, 3, 0, 3, 1, 1, 0, 0, 3, 2, 1}, {{2, 15}, {1, 0}, {2, 8}, {0, 0}}}},
  };
  // The counts leave partly filled groups and blocks: 40 ends in a group of 8, 17 in a group of 1,
  // and 600 makes blocks of 256, 256 and 88. Control mode 2 needs a byte-delta channel because the
  // other modes mix neighbouring noise bits into the constant byte's deltas.
  for (const Case& c : cases) {
    const Bytes data = sampleData(c.count, c.stride, static_cast<std::uint32_t>(c.count));
    Bytes baseline(c.stride);
    // The constant byte starts at 42 in the baseline as well, otherwise its very first delta would
    // not be zero and control mode 2 could not hold it. The other positions start at assorted
    // values, such as 65 for byte 5, so a decoder that ignored the baseline would give wrong
    // output.
    for (std::size_t k = 0; k < c.stride; ++k)
      baseline[k] = k % 4 == 2 ? 42 : static_cast<std::uint8_t>(k * 13);
    const Bytes stream = encodeV1(data, c.count, c.stride, c.layout, baseline);
    ASSERT_EQ(meshoptVertexVersion(stream), 1);
    Bytes out(c.count * c.stride);
    EXPECT_EQ(decodeMeshoptVertices(out, c.count, c.stride, stream), "") << c.stride;
    EXPECT_EQ(out, data) << c.stride;
  }
}

TEST(MeshoptDecoder, RefusesDamagedStreamsWithTheReason) {
  const std::size_t stride = 8, count = 40;
  const Bytes data = sampleData(count, stride, 7);
  const Bytes baseline = {0, 0, 42, 0, 0, 0, 42, 0};
  const Bytes good =
      encodeV1(data, count, stride, {{0, 1, 2, 1, 0, 3, 1, 0}, {{0, 0}, {2, 3}}}, baseline);
  // Each case damages its own copy of the good stream. The tail is 24 bytes: 14 zeros, 8 baseline
  // bytes, then the mode bytes of channels 0 and 1. The last byte of the blocks is therefore at
  // end - 25, and a cut to 20 bytes leaves less than a tail.
  auto with = [&](auto change) {
    Bytes s = good;
    change(s);
    return s;
  };
  struct Case {
    Bytes stream;
    std::string error;
  };
  const Case cases[] = {
      {{}, "the stream has no vertex header"},
      {with([](Bytes& s) { s[0] = 0xa5; }), "vertex codec version 5 is not known"},
      {with([](Bytes& s) { s[0] = 0x17; }), "the stream has no vertex header"},
      {with([](Bytes& s) { s.resize(20); }), "the stream is shorter than its tail"},
      // The last byte of the blocks gone, the tail kept: the last group runs short.
      {with([](Bytes& s) { s.erase(s.end() - 25); }), "the stream ends inside a block"},
      {with([](Bytes& s) { s.insert(s.end() - 26, 3, 0); }), "bytes are left over before the tail"},
      {with([](Bytes& s) { s.back() = 3; }), "channel 1 has mode byte 3, which is not valid"},
      {with([](Bytes& s) { s[s.size() - 2] = 0x10; }),
       "channel 0 has mode byte 16, which is not valid"},
  };
  for (const Case& c : cases) {
    Bytes out(count * stride);
    EXPECT_EQ(decodeMeshoptVertices(out, count, stride, c.stream), c.error);
  }
  Bytes out(count * stride);
  // Here the stream is intact and the arguments are wrong: a stride that is not a multiple of 4,
  // then room for one element of 8 bytes where 40 need 320.
  EXPECT_EQ(decodeMeshoptVertices(out, count, 6, good), "stride 6 is not valid");
  EXPECT_EQ(decodeMeshoptVertices(std::span(out).first(8), count, stride, good),
            "the output is too small");
}

TEST(MeshoptDecoder, ColorFilterTurnsYCoCgIntoRgba) {
  struct Case {
    std::size_t stride;
    std::vector<std::uint16_t> in, out;
  };
  // Inputs are Y, Co, Cg and alpha as raw bits, so 0xf6 is -10. Red is Y + Co - Cg, green Y + Cg
  // and blue Y - Co - Cg: 100, 20, -10 give 130, 90, 90. The highest set bit of alpha marks K, and
  // the bits below it are widened by repeating the lowest: 64 becomes 128, 31 becomes 63. Results
  // are scaled from 2^K - 1 to the full range.
  const Case cases[] = {
      // K = 8: Y 100, Co 20, Cg -10, alpha 64 of 7 bits (its top bit is the mark).
      {4, {100, 20, 0xf6, 0x80 | 64}, {130, 90, 90, 128}},
      // K = 6: scale 63, values times 255 / 63; alpha 31 of 5 bits widens to 63.
      {4, {40, 0xfb, 3, 0x20 | 31}, {130, 174, 170, 255}},
      // K = 2 at its smallest: alpha bit 0 widens to 0, Y 1 is a third.
      {4, {1, 0, 0, 0x02}, {85, 85, 85, 0}},
      // No mark: nothing to scale by.
      {4, {200, 1, 1, 0}, {0, 0, 0, 0}},
      // 16-bit components, K = 12: scale 4095.
      {8, {2000, 100, 0xffff, 0x800 | 1000}, {33624, 31991, 30423, 32007}},
      // Values that would leave the range are held at its ends.
      {4, {250, 100, 0x9c, 0x80 | 127}, {255, 150, 250, 255}},
  };
  for (const Case& c : cases) {
    Bytes e(c.stride);
    for (std::size_t i = 0; i < 4; ++i) {
      if (c.stride == 4) {
        e[i] = static_cast<std::uint8_t>(c.in[i]);
      } else {
        // With stride 8 each component takes two bytes, low byte first, and is read back the same
        // way below.
        e[2 * i] = static_cast<std::uint8_t>(c.in[i]);
        e[2 * i + 1] = static_cast<std::uint8_t>(c.in[i] >> 8);
      }
    }
    ASSERT_TRUE(decodeMeshoptColorFilter(e, 1, c.stride));
    for (std::size_t i = 0; i < 4; ++i) {
      const int got = c.stride == 4 ? e[i] : e[2 * i] | (e[2 * i + 1] << 8);
      EXPECT_EQ(got, c.out[i]) << c.stride << " component " << i;
    }
  }
  Bytes twelve(12);
  // A stride of 12 is refused, and so are two elements of 4 bytes in a span of only 4.
  EXPECT_FALSE(decodeMeshoptColorFilter(twelve, 1, 12));
  EXPECT_FALSE(decodeMeshoptColorFilter(std::span(twelve).first(4), 2, 4));
}

TEST(MeshoptDecoder, ImportsVersionOneAndColourFilteredViewsAndDropsAnUnknownVersion) {
  // Mesh 0: a quad whose positions are a version 1 stream, its colours colour-filtered and its
  // triangles compressed; mesh 1: positions in a stream of version 2, which is not known.
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  Bytes raw(positions.size() * 4);
  std::memcpy(raw.data(), positions.data(), raw.size());
  const Bytes vertexStream =
      encodeV1(raw, 4, 12, {std::vector<int>(12, 1), {{0, 0}, {1, 0}, {2, 0}}}, Bytes(12, 0));
  // Y, Co, Cg, alpha at K = 8: red (Y 32, Co 64, Cg -32 -> 128, 0, 0) and grey 100, opaque.
  const Bytes colours = {32, 64, 0xe0, 0xff, 32, 64, 0xe0, 0xff, 100, 0, 0, 0xff, 100, 0, 0, 0xff};
  Bytes colourStream(meshopt_encodeVertexBufferBound(4, 4));
  colourStream.resize(
      meshopt_encodeVertexBuffer(colourStream.data(), colourStream.size(), colours.data(), 4, 4));
  const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
  Bytes indexStream(meshopt_encodeIndexBufferBound(6, 4));
  indexStream.resize(
      meshopt_encodeIndexBuffer(indexStream.data(), indexStream.size(), indices.data(), 6));
  // Only the version in the first byte differs, so nothing else in the stream can be the reason
  // for the refusal.
  Bytes unknown = vertexStream;
  unknown[0] = 0xa2;

  Bytes bin;
  std::vector<std::size_t> at;
  for (const Bytes* part :
       std::initializer_list<const Bytes*>{&vertexStream, &colourStream, &indexStream, &unknown}) {
    // Offsets are noted before each part is appended, in the order the view indices use. The
    // filling to 4 bytes after a part is not counted in its stream length.
    at.push_back(bin.size());
    bin.insert(bin.end(), part->begin(), part->end());
    while (bin.size() % 4) bin.push_back(0);
  }
  auto view = [&](int i, const Bytes& stream, int stride, int count, const char* mode,
                  const char* filter) {
    // The view's own byteLength is the decoded size, in buffer 1, which has no data. The extension
    // inside it names the compressed bytes in buffer 0 and their length.
    return R"({"buffer":1,"byteLength":)" + std::to_string(stride * count) +
           R"(,"extensions":{"KHR_meshopt_compression":{"buffer":0,"byteOffset":)" +
           std::to_string(at[static_cast<std::size_t>(i)]) + R"(,"byteLength":)" +
           std::to_string(stream.size()) + R"(,"byteStride":)" + std::to_string(stride) +
           R"(,"count":)" + std::to_string(count) + R"(,"mode":")" + mode + R"(","filter":")" +
           filter + R"("}}})";
  };
  const std::string json =
      R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_meshopt_compression"],)"
      R"("buffers":[{"byteLength":)" +
      std::to_string(bin.size()) +
      R"(},)"
      R"({"byteLength":200,"extensions":{"KHR_meshopt_compression":{"fallback":true}}}],)"
      R"("bufferViews":[)" +
      view(0, vertexStream, 12, 4, "ATTRIBUTES", "NONE") + "," +
      view(1, colourStream, 4, 4, "ATTRIBUTES", "COLOR") + "," +
      view(2, indexStream, 2, 6, "TRIANGLES", "NONE") + "," +
      view(3, unknown, 12, 4, "ATTRIBUTES", "NONE") + "]," +
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5121,"normalized":true,"count":4,"type":"VEC4"},)"
      R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"},)"
      R"({"bufferView":3,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":1},"indices":2}]},)"
      R"({"primitives":[{"attributes":{"POSITION":3}}]}],"nodes":[{"mesh":0},{"mesh":1}]})";
  auto model = importGlb(test::makeGlb(json, bin));
  ASSERT_TRUE(model.ok()) << model.error();
  // Mesh 1 loses its only positions and yields no geometry, but the import as a whole still
  // succeeds and reports it in a single warning.
  ASSERT_EQ(model->geometries.size(), 1u);
  const Geometry& g = model->geometries[0];
  EXPECT_THAT(g.indices, testing::ElementsAre(0, 1, 2, 0, 2, 3));
  EXPECT_THAT(g.positions, testing::ElementsAre(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0),
                                                glm::vec3(1, 1, 0), glm::vec3(0, 1, 0)));
  ASSERT_EQ(g.colors.size(), 4u);
  EXPECT_EQ(g.colors[0], glm::vec4(128 / 255.f, 0, 0, 1));
  EXPECT_EQ(g.colors[3], glm::vec4(100 / 255.f, 100 / 255.f, 100 / 255.f, 1));
  ASSERT_EQ(model->warnings.size(), 1u);
  EXPECT_THAT(model->warnings[0].message,
              testing::HasSubstr("meshopt vertex codec version 2 is not known"));
  EXPECT_THAT(model->warnings[0].part, testing::HasSubstr("Mesh 1"));
}

TEST(MeshoptDecoder, AFileTheLibraryCompressedMatchesItsUncompressedTwin) {
  // Written by the library's own encoder (tests/data/models/make_meshopt_models.mjs): version 1
  // vertex streams, the colour and octahedral filters, compressed triangles; the twin holds what
  // the library decodes.
  auto read = [](const char* name) {
    std::ifstream in(std::string(OMBRIX_TEST_MODELS_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  const Bytes packed = read("MeshoptSphere.glb"), plain = read("PlainSphere.glb");
  // A file that cannot be opened reads as empty, so a missing model is caught here, before the
  // importer sees it.
  ASSERT_FALSE(packed.empty());
  auto compressed = importGlb(packed);
  auto twin = importGlb(plain);
  ASSERT_TRUE(compressed.ok()) << compressed.error();
  ASSERT_TRUE(twin.ok()) << twin.error();
  EXPECT_TRUE(compressed->warnings.empty());
  const Geometry& a = compressed->geometries.at(0);
  const Geometry& b = twin->geometries.at(0);
  ASSERT_EQ(a.vertexCount(), 1225u);
  // The form with both ends compares lengths too, and the values must match exactly, without a
  // tolerance.
  EXPECT_TRUE(
      std::equal(a.positions.begin(), a.positions.end(), b.positions.begin(), b.positions.end()));
  EXPECT_TRUE(std::equal(a.normals.begin(), a.normals.end(), b.normals.begin(), b.normals.end()));
  EXPECT_TRUE(std::equal(a.colors.begin(), a.colors.end(), b.colors.begin(), b.colors.end()));
  EXPECT_TRUE(std::equal(a.indices.begin(), a.indices.end(), b.indices.begin(), b.indices.end()));
  // The colours came through the filter: the equator's first vertex is red.
  EXPECT_GT(a.colors[12 * 49].r, 0.9f);
  // The sphere's 1225 vertices are 25 rows of 49, so index 588 starts the middle row. Checking an
  // actual colour shows more than that both imports agree.
  EXPECT_LT(a.colors[12 * 49].g, 0.05f);
}

}  // namespace
}  // namespace ombrix::engine::internal
