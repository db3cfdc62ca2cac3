// The read-only table of embedded resources: each value one Brotli stream, looked up by key in
// constant time. The embedded table is generated at build time and lives for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ombrix::resources {

struct ResourceEntry {
  std::string_view key;  // "/" followed by the path, "/" as separator
  const std::uint8_t* data;
  std::size_t size;

  std::span<const std::uint8_t> bytes() const { return {data, size}; }
};

// FNV-1a, 64 bits; the generator and the lookup share it.
constexpr std::uint64_t hashKey(std::string_view key) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : key) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Open addressing over a power-of-two slot array: a slot holds an entry index plus one, or 0.
class ResourceTable {
 public:
  ResourceTable(std::span<const ResourceEntry> entries, std::span<const std::uint32_t> slots)
      : entries_(entries), slots_(slots) {}

  const ResourceEntry* find(std::string_view key) const;
  std::span<const ResourceEntry> entries() const { return entries_; }

 private:
  std::span<const ResourceEntry> entries_;
  std::span<const std::uint32_t> slots_;
};

// The table compiled into the program.
const ResourceTable& embeddedResources();

}  // namespace ombrix::resources
