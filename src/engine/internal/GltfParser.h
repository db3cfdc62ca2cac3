// Reads the JSON chunk into a Document, checking every index, range and count on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/internal/GltfDocument.h"
#include "platform/Result.h"

namespace ombrix::engine::internal {

Result<Document> parseGltfJson(std::string_view json,
                               std::optional<std::span<const std::uint8_t>> bin);

}  // namespace ombrix::engine::internal
