// CacheFile: what the renderer's caches across runs (built programs, environment maps) share:
// the hash that keys and checks their files, the driver's identity, the user's cache folder and
// a write that never leaves a half-written file where a reader would find it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl::cache_file {

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = kFnvBasis);

// The driver's text for `name` (GL_VENDOR, GL_RENDERER, GL_VERSION), empty when it has none.
std::string glString(GLenum name);

// `leaf` under the user's cache folder for this program ($XDG_CACHE_HOME, else ~/.cache);
// empty when neither is set.
std::filesystem::path userFolder(std::string_view leaf);

// `key` as sixteen hexadecimal digits followed by `extension`.
std::string fileName(std::uint64_t key, std::string_view extension);

// Writes `header` then `payload` beside `path` and renames the result into place, so a reader
// sees the old file or the whole new one. Returns false, leaving nothing behind, on any failure.
bool writeReplacing(const std::filesystem::path& path, std::span<const std::byte> header,
                    std::span<const std::byte> payload);

}  // namespace ombrix::engine::gl::cache_file
