// Reads the JSON chunk into a Document, checking every index, range and count on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/ResourceResolver.h"
#include "engine/internal/GltfDocument.h"
#include "platform/Result.h"

namespace ombrix::engine::internal {

// `resources` reads buffers given by external URIs; without it they are left out.
Result<Document> parseGltfJson(std::string_view json,
                               std::optional<std::span<const std::uint8_t>> bin,
                               ResourceResolver* resources = nullptr);

}  // namespace ombrix::engine::internal
