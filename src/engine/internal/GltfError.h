// Internal to the importer: a refusal of the file, thrown deep in a parse step and turned into a
// Result at the importer's edge. Never crosses the engine's public interface.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ombrix::engine::internal {

class GltfError : public std::runtime_error {
 public:
  explicit GltfError(const std::string& message) : std::runtime_error(message) {}
};

// Data the file does not carry (an external URI, a buffer without bytes): what needs it is left
// out of the model instead of failing the import.
class MissingDataError : public GltfError {
 public:
  using GltfError::GltfError;
};

// A file that asks for more than the limits allow: always a refusal, never a part left out, since
// the budget it exhausted is shared by the whole model.
class LimitError : public GltfError {
 public:
  using GltfError::GltfError;
};

// Limits on what a file may declare, before any data is read.
inline constexpr std::uint64_t kMaxAccessorCount = 1u << 30;
inline constexpr std::size_t kMaxMorphTargets = 256;
inline constexpr std::uint64_t kMaxInstances = 1u << 20;

// Bytes the import may still allocate for decoded data; every decode takes its share first.
class Budget {
 public:
  explicit Budget(std::uint64_t bytes) : remaining_(bytes) {}
  void take(std::uint64_t bytes, const std::string& what) {
    if (bytes > remaining_) throw LimitError(what + " needs more memory than a model may use");
    remaining_ -= bytes;
  }

 private:
  std::uint64_t remaining_;
};

}  // namespace ombrix::engine::internal
