// Runs the building of the application context on its own named thread with an 8 MiB stack and
// waits for it.
#pragma once

#include <cstddef>
#include <functional>

namespace ombrix::host {

inline constexpr std::size_t kContextStackBytes = std::size_t{8} << 20;

// False when the thread cannot be created (then work has not run).
bool runOnContextThread(const char* name, const std::function<void()>& work,
                        std::size_t stackBytes = kContextStackBytes);

}  // namespace ombrix::host
