/*
 * Turns the bytes of a file into a Container of numbers and spans without decoding a pixel.
 * readContainer checks the signature and header first, then the level index, then the descriptor
 * and the key/value data through readDescriptor and readKeyValues. Levels and the other parts are
 * cut from the file after inside() has accepted their offset and length, and the first failed
 * check ends the read with its message. Integers are put together byte by byte, least significant
 * first, so the host's byte order and alignment do not matter.
 */
#include "engine/ktx2/Ktx2Container.h"

#include <cstring>

namespace ombrix::engine::ktx2 {
namespace {

constexpr std::uint8_t kSignature[12] = {0xAB, 'K',  'T',  'X',  ' ',  '2',
                                         '0',  0xBB, '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderBytes = 80;
constexpr std::size_t kLevelEntryBytes = 24;

std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::uint64_t u64(const std::uint8_t* p) {
  return std::uint64_t{u32(p)} | std::uint64_t{u32(p + 4)} << 32;
}

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// A part of `size` bytes at `offset` that must lie inside a file of `fileSize` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  // Subtracts instead of adding, because offset + length could wrap: an offset of 16 with a length
  // of 2^64 - 8 would sum to 8 and seem to fit.
  return offset <= fileSize && length <= fileSize - offset;
}

Result<Descriptor> readDescriptor(std::span<const std::uint8_t> dfd) {
  using R = Result<Descriptor>;
  if (dfd.size() < 4) return R::failure("the data format descriptor is missing");
  if (u32(dfd.data()) != dfd.size())
    return R::failure("the data format descriptor's total size " + str(u32(dfd.data())) +
                      " does not match its length " + str(dfd.size()));
  if (dfd.size() < 4 + 24) return R::failure("the data format descriptor has no basic block");
  const std::uint8_t* b = dfd.data() + 4;
  // The first word packs 17 bits of vendor id and 15 bits of block type; both must be 0 for the
  // basic block.
  const std::uint32_t vendor = u32(b) & 0x1FFFFu;
  const std::uint32_t type = u32(b) >> 17;
  const std::uint32_t blockSize = u32(b + 4) >> 16;
  if (vendor != 0 || type != 0)
    return R::failure("the data format descriptor's first block is not the basic block");
  // A basic block is 24 bytes plus 16 per sample, so four samples make 88. The comparison with the
  // descriptor's length keeps the sample loop below inside the span.
  if (blockSize < 24 || (blockSize - 24) % 16 != 0 || blockSize > dfd.size() - 4)
    return R::failure("the data format descriptor's basic block has a size of " + str(blockSize) +
                      " bytes, which does not fit");
  Descriptor d;
  d.colorModel = b[8];
  d.colorPrimaries = b[9];
  d.transfer = b[10];
  d.flags = b[11];
  std::memcpy(d.blockDimensions, b + 12, 4);
  d.bytesPlane0 = b[16];
  for (std::uint32_t at = 24; at < blockSize; at += 16) {
    DescriptorSample s;
    // Offset, length and channel share the first word of a sample; its other 12 bytes are skipped.
    // 0x1F070018 gives bit offset 24, stored length 7 and channel 15, with the qualifier bits
    // dropped.
    const std::uint32_t w = u32(b + at);
    s.bitOffset = static_cast<std::uint16_t>(w & 0xFFFFu);
    s.bitLength = static_cast<std::uint8_t>((w >> 16) & 0xFFu);
    s.channel = static_cast<std::uint8_t>((w >> 24) & 0x0Fu);
    d.samples.push_back(s);
  }
  return d;
}

Result<std::vector<KeyValue>> readKeyValues(std::span<const std::uint8_t> kvd) {
  using R = Result<std::vector<KeyValue>>;
  std::vector<KeyValue> out;
  std::size_t at = 0;
  // The offset never passes the end, so the subtraction cannot wrap. One to three bytes left over
  // are too few for a length and are ignored.
  while (kvd.size() - at >= 4) {
    const std::uint32_t length = u32(kvd.data() + at);
    at += 4;
    if (length > kvd.size() - at)
      return R::failure("key/value entry " + str(out.size()) + " runs past the key/value data");
    const auto entry = kvd.subspan(at, length);
    // The key runs to the first zero byte and the rest is the value, which may be empty. An entry
    // of length 0 has no zero byte and is refused.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(entry.data(), 0, entry.size()));
    if (!end) return R::failure("key/value entry " + str(out.size()) + " has no terminated key");
    const std::size_t keyLength = static_cast<std::size_t>(end - entry.data());
    KeyValue kv;
    kv.key.assign(reinterpret_cast<const char*>(entry.data()), keyLength);
    kv.value = entry.subspan(keyLength + 1);
    out.push_back(std::move(kv));
    at += length;
    // Entries are aligned to 4 bytes: a length of 13 skips 3, a length of 16 none. The minimum
    // lets the last entry end the data without its padding.
    at += std::min<std::size_t>(kvd.size() - at, (4 - length % 4) % 4);  // padding
  }
  return out;
}

}  // namespace

bool hasKtx2Signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature &&
         std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

Result<Container> readContainer(std::span<const std::uint8_t> bytes) {
  using R = Result<Container>;
  if (!hasKtx2Signature(bytes)) return R::failure("not a KTX2 file");
  if (bytes.size() < kHeaderBytes)
    return R::failure("the header ends early (" + str(bytes.size()) + " of 80 bytes)");
  const std::uint8_t* h = bytes.data();
  const std::uint64_t fileSize = bytes.size();
  Container c;
  c.vkFormat = u32(h + 12);
  c.typeSize = u32(h + 16);
  c.width = u32(h + 20);
  c.height = u32(h + 24);
  c.depth = u32(h + 28);
  c.layerCount = u32(h + 32);
  c.faceCount = u32(h + 36);
  c.levelCount = u32(h + 40);
  const std::uint32_t scheme = u32(h + 44);
  if (scheme > 3) return R::failure("unknown supercompression scheme " + str(scheme));
  c.scheme = static_cast<Supercompression>(scheme);
  if (c.width == 0 || c.height == 0) return R::failure("the image has no pixels (1D or empty)");
  if (c.depth != 0) return R::failure("3D textures are not supported");
  if (c.layerCount > 1) return R::failure("texture arrays are not supported");
  if (c.faceCount != 1)
    return R::failure(c.faceCount == 6 ? "cube maps are not supported"
                                       : "face count " + str(c.faceCount) + " is not valid");
  std::uint32_t maxLevels = 1;
  // One level per halving of the longer side down to 1, so 640 x 480 allows 10. The bound also
  // caps the level index at 32 entries, whatever count the header gives.
  for (std::uint32_t side = std::max(c.width, c.height); side > 1; side >>= 1) ++maxLevels;
  if (c.levelCount > maxLevels)
    return R::failure("level count " + str(c.levelCount) + " exceeds the " + str(maxLevels) +
                      " levels of a " + str(c.width) + " x " + str(c.height) + " image");
  // A stored count of 0 still means one level with data. c.levelCount keeps the 0, so loops over
  // the levels must go by c.levels.size().
  const std::uint32_t levels = std::max(c.levelCount, 1u);

  const std::uint32_t dfdOffset = u32(h + 48), dfdLength = u32(h + 52);
  const std::uint32_t kvdOffset = u32(h + 56), kvdLength = u32(h + 60);
  const std::uint64_t sgdOffset = u64(h + 64), sgdLength = u64(h + 72);

  const std::uint64_t indexEnd = kHeaderBytes + std::uint64_t{levels} * kLevelEntryBytes;
  if (indexEnd > fileSize) return R::failure("the level index ends past the end of the file");
  for (std::uint32_t i = 0; i < levels; ++i) {
    const std::uint8_t* e = h + kHeaderBytes + std::size_t{i} * kLevelEntryBytes;
    const std::uint64_t offset = u64(e), length = u64(e + 8);
    Level level;
    level.uncompressedLength = u64(e + 16);
    if (!inside(offset, length, fileSize))
      return R::failure("level " + str(i) + " (" + str(length) + " bytes at " + str(offset) +
                        ") lies outside the file");
    if (length == 0) return R::failure("level " + str(i) + " has no data");
    if (c.scheme == Supercompression::None && level.uncompressedLength != length)
      return R::failure("level " + str(i) + " is not supercompressed but its lengths differ");
    level.bytes = bytes.subspan(offset, length);
    c.levels.push_back(level);
  }

  // A zero length can pass here; readDescriptor then refuses it as missing.
  if (!inside(dfdOffset, dfdLength, fileSize))
    return R::failure("the data format descriptor lies outside the file");
  auto descriptor = readDescriptor(bytes.subspan(dfdOffset, dfdLength));
  if (!descriptor) return R::failure(descriptor.error());
  c.descriptor = std::move(*descriptor);

  // A length of 0 means the part is absent, and its offset is then not looked at.
  if (kvdLength != 0) {
    if (!inside(kvdOffset, kvdLength, fileSize))
      return R::failure("the key/value data lies outside the file");
    auto kv = readKeyValues(bytes.subspan(kvdOffset, kvdLength));
    if (!kv) return R::failure(kv.error());
    c.keyValues = std::move(*kv);
  }

  if (sgdLength != 0) {
    if (!inside(sgdOffset, sgdLength, fileSize))
      return R::failure("the supercompression global data lies outside the file");
    c.globalData = bytes.subspan(sgdOffset, sgdLength);
  }
  if (c.scheme == Supercompression::BasisLz && c.globalData.empty())
    return R::failure("BasisLZ data without its global data");
  return c;
}

}  // namespace ombrix::engine::ktx2
