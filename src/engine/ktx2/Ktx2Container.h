// The KTX 2.0 container read as a checked view: header, level index, data format descriptor and
// key/value data. Nothing is copied; every span points into the file's bytes, which the caller
// keeps alive. Every offset and length is checked against the file before it is used, and a
// file that fails a check is refused with a message naming the part and the fact.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace ombrix::engine::ktx2 {

enum class Supercompression : std::uint32_t { None = 0, BasisLz = 1, Zstandard = 2, Zlib = 3 };

// The colour models this reader knows by number (others are refused by the decoder).
inline constexpr std::uint8_t kModelRgbsda = 1;
inline constexpr std::uint8_t kModelEtc1s = 163;
inline constexpr std::uint8_t kModelUastc = 166;

inline constexpr std::uint8_t kTransferLinear = 1;
inline constexpr std::uint8_t kTransferSrgb = 2;

struct Level {
  std::span<const std::uint8_t> bytes;  // as stored (supercompressed or not)
  std::uint64_t uncompressedLength = 0;
};

struct DescriptorSample {
  std::uint8_t channel = 0;  // channel id, without its qualifier bits
  std::uint16_t bitOffset = 0;
  std::uint8_t bitLength = 0;  // the stored length, one less than the number of bits
};

// The basic block of the data format descriptor.
struct Descriptor {
  std::uint8_t colorModel = 0;
  std::uint8_t colorPrimaries = 0;
  std::uint8_t transfer = 0;
  std::uint8_t flags = 0;
  std::uint8_t blockDimensions[4] = {};
  std::uint8_t bytesPlane0 = 0;
  std::vector<DescriptorSample> samples;
};

struct KeyValue {
  std::string key;
  std::span<const std::uint8_t> value;
};

struct Container {
  std::uint32_t vkFormat = 0;
  std::uint32_t typeSize = 0;
  std::uint32_t width = 0, height = 0, depth = 0;
  std::uint32_t layerCount = 0, faceCount = 0, levelCount = 0;
  Supercompression scheme = Supercompression::None;
  std::vector<Level> levels;  // level 0 (largest) first; at least one
  Descriptor descriptor;
  std::vector<KeyValue> keyValues;
  std::span<const std::uint8_t> globalData;  // supercompression global data, may be empty
};

bool hasKtx2Signature(std::span<const std::uint8_t> bytes);

// Reads the container's parts. Only 2D images are accepted: no depth, no array layers, no cube
// faces (a texture reads one image).
Result<Container> readContainer(std::span<const std::uint8_t> bytes);

}  // namespace ombrix::engine::ktx2
