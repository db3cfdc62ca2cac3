// Answers a request for an embedded resource (a font, the icon font and its map, the logo, a
// shader source): the path is cleaned, decoded and looked up, and the entry decompressed into a
// fresh buffer. Nothing is cached; an entry that fails to decompress counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ResourceTable.h"

namespace ombrix::resources {

struct Resource {
  std::string key;  // the table key that answered
  std::vector<std::uint8_t> bytes;
  std::string contentType;
};

// Nothing when the table holds no such entry or the entry is damaged.
std::optional<Resource> resolve(const ResourceTable& table, std::string_view requestPath);

// Percent-decodes; the bytes are then read as UTF-8, each invalid sequence becoming U+FFFD.
std::string percentDecodeLossy(std::string_view text);

// The table key of a path: components split at '/' or '\', empty and "." components dropped,
// ".." kept, joined with '/' behind a leading '/'.
std::string keyForPath(std::string_view path);

// One Brotli stream into a new buffer; nothing when the stream is damaged or incomplete.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream);

// The content's signature decides, unless it is unknown (then the extension does); a path ending
// in ".svg" goes straight to the extension.
std::string contentTypeFor(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace ombrix::resources
