// The nodes a frame leaves out (hidden by the inspector or isolation): an ascending list of the
// model's node indices, read by every pass that draws something of a node.
#pragma once

#include <algorithm>
#include <vector>

namespace ombrix::engine::gl {

inline bool isHidden(const std::vector<int>& hidden, int node) {
  return std::binary_search(hidden.begin(), hidden.end(), node);
}

}  // namespace ombrix::engine::gl
