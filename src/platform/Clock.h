// Time sources: a monotonic millisecond clock, timers run by the loop that owns them, and the
// rhythm of display refreshes. TimerQueue does no threading: the owner calls runDue() once per
// loop turn (or frame).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ombrix {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, monotonic, sub-millisecond resolution.
  virtual double nowMs() const = 0;
};

class SteadyClock final : public Clock {
 public:
  double nowMs() const override;
};

// A clock that moves only when told: for tests and simulated frame sequences.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double startMs = 0) : now_(startMs) {}
  double nowMs() const override { return now_; }
  void advance(double ms) { now_ += ms; }
  void set(double ms) { now_ = ms; }

 private:
  double now_;
};

// Keeps a drawing loop at the display's rhythm where showing a frame returns at once (no vsync,
// a virtual display). A display that reports no refresh rate counts as kFallbackHz.
class FramePacer {
 public:
  static constexpr double kFallbackHz = 60;

  FramePacer(const Clock& clock, double refreshHz)
      : clock_(clock), frameMs_(1000 / (refreshHz > 0 ? refreshHz : kFallbackHz)) {}

  double frameMs() const { return frameMs_; }
  void frameStarted() { startMs_ = clock_.nowMs(); }
  // What is left of the frame's interval; 0 when less than a millisecond is, since a sleep that
  // short would overshoot the next refresh.
  double msToWait() const {
    const double left = frameMs_ - (clock_.nowMs() - startMs_);
    return left > 1 ? left : 0;
  }

 private:
  const Clock& clock_;
  double frameMs_;
  double startMs_ = 0;
};

class TimerQueue {
 public:
  using TimerId = std::uint64_t;

  explicit TimerQueue(const Clock& clock) : clock_(clock) {}

  // Runs once, delayMs after now.
  TimerId once(double delayMs, std::function<void()> action);
  // Runs every intervalMs (at least 1 ms) until cancelled.
  TimerId every(double intervalMs, std::function<void()> action);
  void cancel(TimerId id);

  // Runs every timer that is due, earliest first; a timer added by an action runs at the
  // earliest on the next call.
  void runDue();
  // Milliseconds until the next timer is due (0 when one is due), or a negative value when none.
  double msUntilNext() const;
  bool empty() const { return timers_.empty(); }

 private:
  struct Timer {
    TimerId id;
    double dueMs;
    double intervalMs;  // 0 for a one-shot
    std::function<void()> action;
  };
  const Clock& clock_;
  std::vector<Timer> timers_;
  TimerId next_ = 1;
};

}  // namespace ombrix
