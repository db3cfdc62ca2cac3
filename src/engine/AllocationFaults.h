// A seam for tests: the places that make the largest allocations of a load (a whole file read,
// the pixels of a decoded image) call in here first, so a test can make them fail the way a real
// out-of-memory would and check that the load is refused instead of ending the program. With no
// hook installed, which is always the case outside tests, nothing happens.
#pragma once

#include <cstdint>

namespace ombrix::engine {

enum class AllocationSite : std::uint8_t {
  FileBytes,    // the buffer a file is read into
  ImagePixels,  // the RGBA pixels of a decoded image
};

// Runs before the allocation; it fails it by throwing (std::bad_alloc, or anything else).
using AllocationHook = void (*)(AllocationSite site, std::uint64_t bytes);

// Called by the sites above, on whichever thread does the work.
void beforeAllocation(AllocationSite site, std::uint64_t bytes);

// Installs a hook for the life of the object (one at a time), then restores the previous one.
class ScopedAllocationHook {
 public:
  explicit ScopedAllocationHook(AllocationHook hook);
  ~ScopedAllocationHook();
  ScopedAllocationHook(const ScopedAllocationHook&) = delete;
  ScopedAllocationHook& operator=(const ScopedAllocationHook&) = delete;

 private:
  AllocationHook previous_;
};

}  // namespace ombrix::engine
