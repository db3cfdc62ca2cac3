/*
 * Collects up to two picked points and turns them into a length; a missed click leaves them
 * untouched.
 */
#include "viewer/Measurement.h"

namespace ombrix {

void Measurement::setActive(bool on) {
  active_ = on;
  if (!on) points_.clear();
}

bool Measurement::click(const ViewerCore& core, double x, double y) {
  if (!active_) return false;
  const std::optional<ViewportPick> hit = core.pick(x, y);
  if (!hit) return false;
  if (points_.size() >= 2) points_.clear();
  points_.push_back(hit->point);
  return true;
}

std::optional<double> Measurement::distance(double fitFactor) const {
  if (points_.size() < 2 || !(fitFactor > 0)) return std::nullopt;
  // Points 3 scene units apart at a fit factor of 0.5 are 6 model units apart.
  return static_cast<double>(glm::distance(points_[0], points_[1])) / fitFactor;
}

}  // namespace ombrix
