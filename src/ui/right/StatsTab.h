// The right panel's "Stats" tab: a live frame-rate readout, the loaded model's counts in
// collapsible sections, figures of the rendered frame, and the health checks' alert cards.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "state/DocumentTypes.h"
#include "viewer/HealthChecks.h"

namespace ombrix::ui::right {

// The 3D view's completed frames as the viewer counts them: how many, their summed and last
// time from start to completion, and when the frame on its way started (ms).
struct ViewFrameTimes {
  std::uint64_t completed = 0;
  double drawingMs = 0, lastMs = 0;
  std::optional<double> openSinceMs;
};

// What the tab shows beyond the model-info record, measured by the viewer.
struct StatsFigures {
  int drawCalls = 0;           // of the last rendered frame
  std::uint64_t gpuBytes = 0;  // the model's geometry and textures
  std::int64_t skeletons = 0;  // skins
  std::vector<PerformanceAlert> alerts;
  ViewFrameTimes viewFrames;
};

// The interface's own frames per second over windows of at least a second: one count per
// presented frame. Nothing is known before the first window closes.
class FrameRateSampler {
 public:
  void start(double nowMs);
  void frame(double nowMs);
  std::optional<int> rate() const { return rate_; }
  std::optional<double> frameTimeMs() const { return frameTime_; }

 private:
  std::optional<int> rate_;
  std::optional<double> frameTime_;
  int counter_ = 0;
  double windowStart_ = 0;
};

// The 3D view's frame rate: completed frames per second of drawing them, over windows of at
// least a second. A frame that has been on its way longer than the figure shown lowers it to
// what that frame allows; a window in which the view drew nothing (nothing changed in it)
// keeps the last figure. Before the first window, the last completed frame's time, if any.
class ViewRateSampler {
 public:
  void start(double nowMs, const ViewFrameTimes& times);
  void sample(double nowMs, const ViewFrameTimes& times);
  std::optional<double> rate() const;
  std::optional<double> frameTimeMs() const { return frameTime_; }

 private:
  std::optional<double> frameTime_;
  std::uint64_t completed_ = 0;
  double drawingMs_ = 0;
  double windowStart_ = 0;
};

class StatsTab {
 public:
  // Draws the tab into the current window; called once per presented frame while the tab is
  // shown, which is what the frame rate counts. A tab that was not drawn on the previous frame
  // starts again from its initial state. `info` null: no model.
  void draw(const ModelInfo* info, const StatsFigures& figures);
  const FrameRateSampler& sampler() const { return sampler_; }
  const ViewRateSampler& viewSampler() const { return viewSampler_; }

 private:
  FrameRateSampler sampler_;
  ViewRateSampler viewSampler_;
};

// One severity-coloured card of an alert, full width at the cursor.
void alertCard(const PerformanceAlert& alert);

}  // namespace ombrix::ui::right
