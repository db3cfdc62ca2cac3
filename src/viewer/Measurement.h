// Measuring a distance on the model: while active, each click on the model's surface (picked
// in the pose shown) places a point; the second point completes a measurement and a third
// click starts the next one. Points are kept in the scene's coordinates; the distance is given
// in the model file's own units, before the scale to fit.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "viewer/ViewerCore.h"

namespace ombrix {

class Measurement {
 public:
  bool active() const { return active_; }
  // Leaving the mode drops the points.
  void setActive(bool on);
  // A click at a point of the render buffer: true when it met the model and placed a point.
  bool click(const ViewerCore& core, double x, double y);
  const std::vector<glm::vec3>& points() const { return points_; }
  // The distance between the two points in model units (`fitFactor` scene units per model
  // unit); nothing before both are placed.
  std::optional<double> distance(double fitFactor) const;
  // Drops the points (a new model came).
  void clear() { points_.clear(); }

 private:
  bool active_ = false;
  std::vector<glm::vec3> points_;
};

}  // namespace ombrix
