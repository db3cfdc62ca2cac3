/*
 * Splits a binary glTF file into its JSON text and its optional BIN bytes without copying either.
 * The 12-byte header is checked first and cuts the input to its declared length; one loop then
 * walks the chunks, checking each length before anything is viewed. A broken rule is returned as a
 * failed Result, not thrown.
 */
#include "engine/internal/GlbContainer.h"

#include <cstring>
#include <string>

namespace ombrix::engine::internal {
namespace {

constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;   // "BIN\0"

// Copies the bytes because the caller's data need not be aligned for a 32-bit read. The caller
// must have checked that four bytes exist at `offset`.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;  // GLB is little-endian, as is every machine we build for
}

}  // namespace

Result<GlbChunks> readGlbContainer(std::span<const std::uint8_t> bytes) {
  using R = Result<GlbChunks>;
  if (bytes.size() < 12) return R::failure("Invalid GLB: file is shorter than the 12-byte header");
  if (readU32(bytes, 0) != kMagic) return R::failure("Invalid GLB: not a binary glTF file");
  const std::uint32_t version = readU32(bytes, 4);
  if (version != 2) {
    return R::failure("Invalid GLB: unsupported version " + std::to_string(version) +
                      " (only glTF 2.0 is supported)");
  }
  const std::uint32_t length = readU32(bytes, 8);
  if (length > bytes.size()) return R::failure("Invalid GLB: header length exceeds file size");
  // 20 is the 12-byte header plus one 8-byte chunk header.
  if (length < 20) {
    return R::failure("Invalid GLB: header length " + std::to_string(length) +
                      " leaves no room for a JSON chunk");
  }
  // Bytes after the declared length are ignored.
  const std::span<const std::uint8_t> file = bytes.first(length);

  GlbChunks chunks;
  bool haveJson = false;
  std::size_t offset = 12;
  int index = 0;
  while (offset < file.size()) {
    if (file.size() - offset < 8) return R::failure("Invalid GLB: truncated chunk header");
    const std::uint32_t chunkLength = readU32(file, offset);
    const std::uint32_t type = readU32(file, offset + 4);
    offset += 8;
    // Compared with what is left, not as offset + length, so no sum can wrap.
    if (chunkLength > file.size() - offset) {
      const char* name = type == kChunkJson ? "JSON " : type == kChunkBin ? "BIN " : "";
      return R::failure(std::string("Invalid GLB: ") + name + "chunk length exceeds file size");
    }
    if (index == 0 && type != kChunkJson) return R::failure("Invalid GLB: first chunk is not JSON");
    if (type == kChunkJson) {
      if (haveJson) return R::failure("Invalid GLB: more than one JSON chunk");
      if (chunkLength == 0) return R::failure("Invalid GLB: JSON chunk is empty");
      chunks.json =
          std::string_view(reinterpret_cast<const char*>(file.data() + offset), chunkLength);
      // Some writers pad the JSON with zero bytes instead of spaces.
      while (!chunks.json.empty() && (chunks.json.back() == '\0' || chunks.json.back() == ' ')) {
        chunks.json.remove_suffix(1);
      }
      haveJson = true;
    } else if (type == kChunkBin) {
      if (index != 1) return R::failure("Invalid GLB: BIN chunk is not the second chunk");
      chunks.bin = file.subspan(offset, chunkLength);
    }
    // Unknown chunk types are skipped, as the glTF specification asks.
    offset += chunkLength;
    // Chunks start on 4-byte boundaries; an unpadded last chunk is tolerated.
    if (offset % 4 != 0) {
      // A 21-byte JSON chunk ends at 20 + 21 = 41: fine as the end of the file, refused when more
      // bytes follow.
      if (offset < file.size()) return R::failure("Invalid GLB: chunk is not 4-byte aligned");
    }
    // Skipped chunks count too, so a BIN chunk behind an unknown second chunk is refused.
    ++index;
  }
  if (!haveJson) return R::failure("Invalid GLB: file has no JSON chunk");
  return chunks;
}

}  // namespace ombrix::engine::internal
