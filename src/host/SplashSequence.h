// The splash's timed progress and hand-over, free of drawing so that its timings can be tested
// with a simulated clock. The owner calls frame() once per display refresh of the splash window.
//
// Progress: elapsed since start() drives a target of elapsed / 2500 ms; the value moves 15 % of
// the way to it each frame and is shown rounded (halves up). The first frame at or after 2500 ms
// shows 100 % and "Ready!"; 300 ms later the card fades out over 400 ms, and 400 ms after the fade
// began the hand-over is requested, once.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/GraphicsBackend.h"

namespace ombrix::host {

struct SplashStatus {
  int threshold;          // percent
  std::string_view text;  // "{backend}" stands for the backend's name
};

inline constexpr std::array<SplashStatus, 7> kSplashStatuses{{
    {0, "Initializing..."},
    {15, "Loading engine..."},
    {35, "Preparing {backend}..."},
    {55, "Setting up renderer..."},
    {75, "Loading assets..."},
    {90, "Almost ready..."},
    {100, "Ready!"},
}};

namespace splash {
inline constexpr double kProgressMs = 2500;
inline constexpr double kSmoothing = 0.15;
inline constexpr double kPauseMs = 300;
inline constexpr double kFadeMs = 400;
inline constexpr double kFinishDelayMs = 400;
inline constexpr double kFadeInMs = 800;
inline constexpr double kFillEaseMs = 150;
}  // namespace splash

// The row of the highest threshold reached.
std::size_t splashStatusRow(int shownPercent);
// A row's text with the backend's name filled in.
std::string splashStatusText(std::size_t row, GraphicsBackend backend);

// One frame of the progress: the smoothed value moved towards the timed target, what it shows,
// and whether the progress is over (then 100 % and "Ready!" are shown instead).
struct SplashProgressStep {
  double progress;  // the smoothed value this frame computed
  int shown;        // the percentage shown
  std::size_t statusRow;
  bool ready;
};
SplashProgressStep splashProgressStep(double previousProgress, double elapsedMs);
// Rounds to the nearest integer, halves up.
int roundHalfUp(double value);

// CSS timing functions: cubic Bézier easing from (0,0) to (1,1) through (x1,y1), (x2,y2).
double cubicBezier(double x1, double y1, double x2, double y2, double t);
inline double easeOut(double t) {
  return cubicBezier(0, 0, 0.58, 1, t);
}
inline double easeInOut(double t) {
  return cubicBezier(0.42, 0, 0.58, 1, t);
}

class SplashSequence {
 public:
  enum class Phase { Progressing, Ready, Fading, HandingOver };

  // backend: what the windows draw with, named by one of the status texts.
  SplashSequence(const Clock& clock, GraphicsBackend backend, std::function<void()> requestFinish);

  // The card is ready to show: remember the start and begin the progress.
  void start();
  // One display refresh: due one-shots first, then the progress step while it runs.
  void frame();

  Phase phase() const { return phase_; }
  double startMs() const { return startMs_; }
  double progress() const { return progress_; }  // last computed smoothed value
  int shownPercent() const { return shown_; }
  std::string_view status() const { return statusTexts_[statusRow_]; }
  std::optional<double> fadeStartMs() const { return fadeStartMs_; }

  // The fill's width in percent at a time: each change of the shown value eases over 150 ms.
  double fillPercent(double nowMs) const;
  // The card's opacity and scale during the fade-out (1 and 1 before it).
  double cardOpacity(double nowMs) const;
  double cardScale(double nowMs) const;
  // The content's fade-in at start: opacity 0 to 1 and 20 px lower to in place, over 0.8 s.
  double contentOpacity(double nowMs) const;
  double contentOffsetY(double nowMs) const;

 private:
  void setShown(int percent);

  const Clock& clock_;
  TimerQueue timers_;
  std::function<void()> requestFinish_;
  Phase phase_ = Phase::Progressing;
  bool started_ = false;
  double startMs_ = 0;
  double progress_ = 0;
  int shown_ = 0;
  std::array<std::string, kSplashStatuses.size()> statusTexts_;
  std::size_t statusRow_ = 0;
  std::optional<double> fadeStartMs_;
  // The fill's running transition.
  double fillFrom_ = 0, fillTo_ = 0, fillChangedMs_ = 0;
};

}  // namespace ombrix::host
