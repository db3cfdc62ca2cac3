// Our own decoder of the compressed vertex stream (versions 0 and 1) and of the colour filter
// that the system library does not know. Every read is checked against the stream's length; a
// stream that does not decode exactly to its tail is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ombrix::engine::internal {

// The vertex codec's version from the stream's first byte (0xa0: 0, 0xa1: 1); -1 when the first
// byte is not a vertex stream's header at all, and the version number from the byte's low four
// bits otherwise (a version this decoder may not know).
int meshoptVertexVersion(std::span<const std::uint8_t> stream);

// Decodes `count` elements of `stride` bytes (a multiple of 4, at most 256) into `out` (count x
// stride bytes). Returns an empty string on success, else why the stream cannot be decoded.
std::string decodeMeshoptVertices(std::span<std::uint8_t> out, std::size_t count,
                                  std::size_t stride, std::span<const std::uint8_t> stream);

// The colour filter in place: each element of 4 (8-bit components) or 8 bytes (16-bit) holds
// Y, Co, Cg and alpha with its precision mark; it becomes RGBA in the same normalized integers.
// An element without the mark (alpha of zero) decodes to zeros. Returns false for another
// stride.
bool decodeMeshoptColorFilter(std::span<std::uint8_t> data, std::size_t count, std::size_t stride);

}  // namespace ombrix::engine::internal
