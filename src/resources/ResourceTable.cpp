/*
 * Finds an entry by linear probing from the slot its hash selects, stopping at a match, at an
 * empty slot, or after one pass over the array.
 */
#include "resources/ResourceTable.h"

namespace ombrix::resources {

const ResourceEntry* ResourceTable::find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hashKey(key) & mask, probes = 0; probes < slots_.size();
       i = (i + 1) & mask, ++probes) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) return nullptr;
    const ResourceEntry& entry = entries_[slot - 1];
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

}  // namespace ombrix::resources
