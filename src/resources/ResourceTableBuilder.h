// Builds the slot array of a ResourceTable for a list of keys. The resource generator uses it at
// build time; tests use it to make small tables of their own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "resources/ResourceTable.h"

namespace ombrix::resources {

inline std::vector<std::uint32_t> buildSlots(const std::vector<std::string_view>& keys) {
  std::size_t size = 8;
  while (size < keys.size() * 2) size *= 2;
  std::vector<std::uint32_t> slots(size, 0);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    std::size_t i = hashKey(keys[k]) & (size - 1);
    while (slots[i] != 0) i = (i + 1) & (size - 1);
    slots[i] = static_cast<std::uint32_t>(k + 1);
  }
  return slots;
}

}  // namespace ombrix::resources
