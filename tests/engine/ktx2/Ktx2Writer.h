// Writes small KTX2 files of plain 8-bit texels for the container tests, with the parts' places
// exposed so a test can break one of them.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ombrix::engine::test {

struct PlainKtx2 {
  std::uint32_t vkFormat = 37;  // R8G8B8A8_UNORM
  std::uint32_t width = 2, height = 2;
  std::uint32_t levelCount = 1;
  bool zstd = false;
  std::uint8_t transfer = 1;  // linear
};

inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  put32(b, at, static_cast<std::uint32_t>(v));
  put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// Texel value of level l at (x, y), channel c: varied enough that a misplaced byte shows.
inline std::uint8_t texel(std::uint32_t l, std::uint32_t x, std::uint32_t y, std::uint32_t c) {
  return static_cast<std::uint8_t>(l * 50 + x * 7 + y * 31 + c * 61);
}

// Header 0..80, level index from 80, then the descriptor, one key/value entry and the levels.
inline std::vector<std::uint8_t> writePlainKtx2(const PlainKtx2& p) {
  const std::uint32_t channels = (p.vkFormat == 37 || p.vkFormat == 43) ? 4 : 3;
  std::vector<std::vector<std::uint8_t>> levels;
  std::vector<std::uint64_t> raw;
  for (std::uint32_t l = 0; l < std::max(p.levelCount, 1u); ++l) {
    const std::uint32_t w = std::max(1u, p.width >> l), h = std::max(1u, p.height >> l);
    std::vector<std::uint8_t> data;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (std::uint32_t c = 0; c < channels; ++c) data.push_back(texel(l, x, y, c));
    raw.push_back(data.size());
    if (p.zstd) {
      std::vector<std::uint8_t> packed(ZSTD_compressBound(data.size()));
      packed.resize(ZSTD_compress(packed.data(), packed.size(), data.data(), data.size(), 3));
      data = std::move(packed);
    }
    levels.push_back(std::move(data));
  }
  const std::size_t indexEnd = 80 + 24 * levels.size();
  const std::size_t dfdAt = indexEnd, dfdLength = 4 + 24 + 16 * channels;
  const char key[] = "KTXwriter";
  const std::size_t kvdAt = dfdAt + dfdLength, kvdLength = 4 + (sizeof key + 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b(kvdAt + kvdLength, 0);
  const std::uint8_t sig[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
  std::memcpy(b.data(), sig, 12);
  put32(b, 12, p.vkFormat);
  put32(b, 16, 1);
  put32(b, 20, p.width);
  put32(b, 24, p.height);
  put32(b, 36, 1);  // faces
  put32(b, 40, p.levelCount);
  put32(b, 44, p.zstd ? 2 : 0);
  put32(b, 48, static_cast<std::uint32_t>(dfdAt));
  put32(b, 52, static_cast<std::uint32_t>(dfdLength));
  put32(b, 56, static_cast<std::uint32_t>(kvdAt));
  put32(b, 60, static_cast<std::uint32_t>(kvdLength));
  // Descriptor: total size, the basic block (vendor 0, type 0, version 2, size), RGBSDA model.
  put32(b, dfdAt, static_cast<std::uint32_t>(dfdLength));
  put32(b, dfdAt + 8, 2u | static_cast<std::uint32_t>(24 + 16 * channels) << 16);
  b[dfdAt + 12] = 1;  // RGBSDA
  b[dfdAt + 13] = 1;  // BT.709
  b[dfdAt + 14] = p.transfer;
  b[dfdAt + 20] = static_cast<std::uint8_t>(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    const std::size_t s = dfdAt + 28 + 16 * c;
    put32(b, s, (c * 8) | 7u << 16 | (c == 3 ? 15u : c) << 24);
    put32(b, s + 12, 255);
  }
  put32(b, kvdAt, sizeof key + 3);
  std::memcpy(b.data() + kvdAt + 4, key, sizeof key);
  std::memcpy(b.data() + kvdAt + 4 + sizeof key, "ok", 3);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    while (b.size() % 4) b.push_back(0);
    put64(b, 80 + 24 * l, b.size());
    put64(b, 80 + 24 * l + 8, levels[l].size());
    put64(b, 80 + 24 * l + 16, raw[l]);
    b.insert(b.end(), levels[l].begin(), levels[l].end());
  }
  return b;
}

}  // namespace ombrix::engine::test
