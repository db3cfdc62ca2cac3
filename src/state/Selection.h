// The selection record: selected ids in the order they were added, hover and focus.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ombrix {

struct Selection {
  std::vector<std::string> selectedIds;
  std::optional<std::string> hoveredId;
  std::optional<std::string> focusedId;
  std::optional<std::string> lastSelectedId;
  bool operator==(const Selection&) const = default;
};

}  // namespace ombrix
