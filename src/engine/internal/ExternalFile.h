// A glTF buffer or image given by a URI that is neither empty nor `data:`: its bytes come from
// the import's resolver, under its folder rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ResourceResolver.h"

namespace ombrix::engine::internal {

// The bytes, or nothing after a warning that names the URI (refused, not allowed, no resolver).
// A `required` file that is missing or too large refuses the whole load (GltfError).
std::optional<std::vector<std::uint8_t>> readExternalFile(ResourceResolver* resolver,
                                                          std::string_view uri,
                                                          const std::string& what, bool required,
                                                          std::string* whyNot = nullptr);

}  // namespace ombrix::engine::internal
