/*
 * Keeps one process-wide hook that a scoped object swaps in and out; the release store and acquire
 * load let worker threads read it without a lock.
 */
#include "engine/AllocationFaults.h"

#include <atomic>

namespace ombrix::engine {
namespace {

std::atomic<AllocationHook> gHook{nullptr};

}  // namespace

void beforeAllocation(AllocationSite site, std::uint64_t bytes) {
  if (AllocationHook hook = gHook.load(std::memory_order_acquire)) hook(site, bytes);
}

ScopedAllocationHook::ScopedAllocationHook(AllocationHook hook)
    : previous_(gHook.exchange(hook, std::memory_order_acq_rel)) {}

ScopedAllocationHook::~ScopedAllocationHook() {
  gHook.store(previous_, std::memory_order_release);
}

}  // namespace ombrix::engine
