/*
 * Takes the splash from progress through a pause and a fade to a single hand-over request, timed
 * by the clock given at construction. Progress begins only after start(); from then on each
 * frame() runs due timers, then moves the smoothed value and derives the percentage and status row
 * from it. The drawing getters compute opacity, scale, offset and fill width from recorded times,
 * so calling them changes nothing.
 */
#include "host/SplashSequence.h"

#include <algorithm>
#include <cmath>

namespace ombrix::host {

std::size_t splashStatusRow(int shownPercent) {
  std::size_t row = 0;
  // The last match wins, which relies on the table's ascending thresholds: 40 matches 0, 15 and 35
  // and gives row 2.
  for (std::size_t i = 0; i < kSplashStatuses.size(); ++i)
    if (kSplashStatuses[i].threshold <= shownPercent) row = i;
  return row;
}

std::string splashStatusText(std::size_t row, GraphicsBackend backend) {
  std::string text(kSplashStatuses.at(row).text);
  constexpr std::string_view kPlaceholder = "{backend}";
  if (auto at = text.find(kPlaceholder); at != std::string::npos)
    text.replace(at, kPlaceholder.size(), backendName(backend));
  return text;
}

int roundHalfUp(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}

SplashProgressStep splashProgressStep(double previousProgress, double elapsedMs) {
  const double target = std::min(elapsedMs / splash::kProgressMs * 100, 100.0);
  // The step is per call, not per millisecond, so the lag depends on the frame rate. A first frame
  // at 100 ms has target 4, moves to 0.6 and shows 1.
  const double progress = previousProgress + (target - previousProgress) * splash::kSmoothing;
  // The smoothed value trails the target; the last step completes it in one move.
  if (elapsedMs >= splash::kProgressMs) return {progress, 100, kSplashStatuses.size() - 1, true};
  const int shown = roundHalfUp(progress);
  return {progress, shown, splashStatusRow(shown), false};
}

double cubicBezier(double x1, double y1, double x2, double y2, double t) {
  // Callers pass unbounded time ratios; the ends hold outside 0 to 1.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const auto curve = [](double a, double b, double s) {
    return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s;
  };
  // Find the curve parameter whose x is t (x is monotonic for these control points).
  double lo = 0, hi = 1, s = t;
  // Forty halvings narrow the interval to under 1e-12.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    (curve(x1, x2, s) < t ? lo : hi) = s;
  }
  return curve(y1, y2, s);
}

SplashSequence::SplashSequence(const Clock& clock, GraphicsBackend backend,
                               std::function<void()> requestFinish)
    : clock_(clock), timers_(clock), requestFinish_(std::move(requestFinish)) {
  // Texts are built once, so status() can return a view into storage that lasts as long as the
  // object.
  for (std::size_t row = 0; row < statusTexts_.size(); ++row)
    statusTexts_[row] = splashStatusText(row, backend);
}

void SplashSequence::start() {
  started_ = true;
  startMs_ = clock_.nowMs();
  progress_ = 0;
  fillChangedMs_ = startMs_;
}

void SplashSequence::frame() {
  // Runs before the early return because the pause, fade and hand-over advance only through these
  // timers.
  timers_.runDue();
  if (!started_ || phase_ != Phase::Progressing) return;

  const auto step = splashProgressStep(progress_, clock_.nowMs() - startMs_);
  progress_ = step.progress;
  setShown(step.shown);
  statusRow_ = step.statusRow;
  if (!step.ready) return;

  // Leaving Progressing makes later frames return early, so the timers are armed once.
  phase_ = Phase::Ready;
  timers_.once(splash::kPauseMs, [this] {
    phase_ = Phase::Fading;
    fadeStartMs_ = clock_.nowMs();
    timers_.once(splash::kFinishDelayMs, [this] {
      phase_ = Phase::HandingOver;
      if (requestFinish_) requestFinish_();
    });
  });
}

void SplashSequence::setShown(int percent) {
  if (percent == shown_) return;
  const double now = clock_.nowMs();
  // Read before the transition's fields change: a new value arriving mid-ease continues from the
  // width now drawn instead of jumping.
  fillFrom_ = fillPercent(now);
  fillTo_ = percent;
  fillChangedMs_ = now;
  shown_ = percent;
}

double SplashSequence::fillPercent(double nowMs) const {
  const double t = (nowMs - fillChangedMs_) / splash::kFillEaseMs;
  if (t >= 1) return fillTo_;
  return fillFrom_ + (fillTo_ - fillFrom_) * easeOut(t);
}

double SplashSequence::cardOpacity(double nowMs) const {
  // Unset until the fade begins; afterwards the easing holds at 1, so the card stays invisible.
  if (!fadeStartMs_) return 1;
  return 1 - easeOut((nowMs - *fadeStartMs_) / splash::kFadeMs);
}

double SplashSequence::cardScale(double nowMs) const {
  if (!fadeStartMs_) return 1;
  // Shrinks to 0.95 in step with the opacity.
  return 1 - 0.05 * easeOut((nowMs - *fadeStartMs_) / splash::kFadeMs);
}

double SplashSequence::contentOpacity(double nowMs) const {
  return easeOut((nowMs - startMs_) / splash::kFadeInMs);
}

double SplashSequence::contentOffsetY(double nowMs) const {
  return 20 * (1 - easeOut((nowMs - startMs_) / splash::kFadeInMs));
}

}  // namespace ombrix::host
