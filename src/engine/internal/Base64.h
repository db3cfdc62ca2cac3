// data: URIs with base64 content, the only URIs a GLB may use for its own data.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrix::engine::internal {

// The decoded bytes of "data:[<media type>];base64,<data>"; nothing for anything else.
std::optional<std::vector<std::uint8_t>> decodeDataUri(std::string_view uri);

}  // namespace ombrix::engine::internal
