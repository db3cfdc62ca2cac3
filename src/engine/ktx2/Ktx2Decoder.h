// KTX 2.0 texture files decoded to 8-bit RGBA: ETC1S under BasisLZ, and plain 8-bit RGB(A)
// stored as is or under Zstandard. The levels the file carries come back beside the base image.
// A file this reader cannot decode is refused with a message naming the part at fault; nothing
// is allocated before the sizes it implies have been checked and reserved, and no pixel memory
// before the level sizes, the global data and the slices' places have been checked too.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace ombrix::engine::ktx2 {

struct DecodedTexture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // level 0, rows top first
  // Levels 1 and smaller the file carries, one after the other (each max(1, side >> level)).
  std::vector<std::uint8_t> mips;
  std::uint32_t mipCount = 0;  // levels in `mips`
  bool srgb = false;           // the descriptor's transfer function
  bool alpha = false;          // the file stores an alpha channel
  std::string format;          // for people: "KTX2 ETC1S", "KTX2 RGBA8 + Zstandard"
};

// Called with the base level's size before any pixel memory is taken; a failure refuses the file.
using ReserveFn = std::function<Result<void>(std::uint32_t width, std::uint32_t height)>;

Result<DecodedTexture> decodeKtx2(std::span<const std::uint8_t> bytes, const ReserveFn& reserve);

}  // namespace ombrix::engine::ktx2
