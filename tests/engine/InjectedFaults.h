// Hooks for engine::ScopedAllocationHook that make the allocations at one site fail: as running
// out of memory does, or with some other exception nobody expects.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>

#include "engine/AllocationFaults.h"

namespace ombrix::test {

template <engine::AllocationSite S>
void outOfMemoryAt(engine::AllocationSite site, std::uint64_t) {
  if (site == S) throw std::bad_alloc();
}

template <engine::AllocationSite S>
void unexpectedFailureAt(engine::AllocationSite site, std::uint64_t) {
  if (site == S) throw std::runtime_error("injected failure");
}

}  // namespace ombrix::test
