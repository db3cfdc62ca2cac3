/*
 * Plans band heights from row times: resize() sets the frame height, measured() spreads a drawn
 * band's time evenly over its rows, and rowsFrom() and costOf() add up those costs for bands to
 * come.
 */
#include "viewer/BandPlanner.h"

#include <algorithm>

namespace ombrix {

void BandPlanner::resize(int height) {
  const auto rows = static_cast<std::size_t>(std::max(height, 0));
  if (rows == rowMs_.size()) return;
  rowMs_.assign(rows, -1.0f);
  lastRowMs_ = -1;
}

void BandPlanner::measured(int top, int rows, double ms) {
  const int height = static_cast<int>(rowMs_.size());
  // Written as !(ms >= 0) so that a NaN time is dropped along with negative ones.
  if (rows <= 0 || top < 0 || top >= height || !(ms >= 0)) return;
  const double perRow = ms / rows;
  const int end = std::min(top + rows, height);
  std::fill(rowMs_.begin() + top, rowMs_.begin() + end, static_cast<float>(perRow));
  lastRowMs_ = perRow;
}

int BandPlanner::rowsFrom(int top, double targetMs, int least, int fallback) const {
  const int height = static_cast<int>(rowMs_.size());
  const int left = height - std::clamp(top, 0, height);
  if (left <= 0) return std::max(least, 1);
  if (lastRowMs_ < 0) return std::clamp(fallback, 1, left);
  double sum = 0;
  int rows = 0;
  while (rows < left) {
    const float known = rowMs_[static_cast<std::size_t>(top + rows)];
    const double cost = known >= 0 ? known : lastRowMs_;
    // With rows of 2 ms and a 5 ms target, the third row would make 6, so two are taken; the first
    // is exempt so that a band advances.
    if (rows > 0 && sum + cost > targetMs) break;
    sum += cost;
    ++rows;
  }
  return std::clamp(std::max(rows, least), 1, left);
}

double BandPlanner::costOf(int top, int rows) const {
  if (lastRowMs_ < 0) return 0;
  const int height = static_cast<int>(rowMs_.size());
  double sum = 0;
  for (int r = std::max(top, 0); r < std::min(top + rows, height); ++r) {
    const float known = rowMs_[static_cast<std::size_t>(r)];
    sum += known >= 0 ? known : lastRowMs_;
  }
  return sum;
}

}  // namespace ombrix
