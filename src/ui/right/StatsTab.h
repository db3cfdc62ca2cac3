// The right panel's "Stats" tab: a live frame-rate readout, the loaded model's counts in
// collapsible sections, figures of the rendered frame, and the health checks' alert cards.
#pragma once

#include <cstdint>
#include <vector>

#include "state/DocumentTypes.h"
#include "viewer/HealthChecks.h"

namespace ombrix::ui::right {

// What the tab shows beyond the model-info record, measured by the viewer.
struct StatsFigures {
  int drawCalls = 0;           // of the last rendered frame
  std::uint64_t gpuBytes = 0;  // the model's geometry and textures
  std::int64_t skeletons = 0;  // skins
  std::vector<PerformanceAlert> alerts;
};

// Frames per second over windows of at least a second: one count per presented frame.
class FrameRateSampler {
 public:
  void start(double nowMs);
  void frame(double nowMs);
  int rate() const { return rate_; }
  double frameTimeMs() const { return frameTime_; }

 private:
  int rate_ = 60;
  double frameTime_ = 16.67;
  int counter_ = 0;
  double windowStart_ = 0;
};

class StatsTab {
 public:
  // Draws the tab into the current window; called once per presented frame while the tab is
  // shown, which is what the frame rate counts. A tab that was not drawn on the previous frame
  // starts again from its initial state. `info` null: no model.
  void draw(const ModelInfo* info, const StatsFigures& figures);
  const FrameRateSampler& sampler() const { return sampler_; }

 private:
  FrameRateSampler sampler_;
};

// One severity-coloured card of an alert, full width at the cursor.
void alertCard(const PerformanceAlert& alert);

}  // namespace ombrix::ui::right
