// How far a model load has come, written by the loader's worker and read by the interface
// thread; the interface can also ask the worker to stop. Every member is atomic, so a reader
// sees each value whole (the phase and its counts may be a step apart, which only shows as a
// bar that is briefly a step behind).
#pragma once

#include <atomic>
#include <cstdint>

namespace ombrix::engine {

struct LoadProgress {
  enum class Phase : int { Reading, Parsing, DecodingImages, Preparing };

  std::atomic<Phase> phase{Phase::Reading};
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};  // 0: not known
  std::atomic<bool> cancelled{false};

  void enter(Phase p, std::uint64_t count = 0) {
    done = 0;
    total = count;
    phase = p;
  }
};

// The refusal a cancelled load ends with.
inline constexpr const char* kLoadCancelled = "The load was cancelled";

}  // namespace ombrix::engine
