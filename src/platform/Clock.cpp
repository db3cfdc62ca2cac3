/*
 * Reads the steady clock and runs timers when their owner polls the queue. Timers lie unsorted in
 * one vector, so both runDue() and msUntilNext() scan it. Ids rise from one counter, which lets a
 * run tell older timers from those added while it is under way.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>

namespace ombrix {

double SteadyClock::nowMs() const {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TimerQueue::TimerId TimerQueue::once(double delayMs, std::function<void()> action) {
  timers_.push_back({next_, clock_.nowMs() + delayMs, 0, std::move(action)});
  return next_++;
}

TimerQueue::TimerId TimerQueue::every(double intervalMs, std::function<void()> action) {
  intervalMs = std::max(intervalMs, 1.0);
  timers_.push_back({next_, clock_.nowMs() + intervalMs, intervalMs, std::move(action)});
  return next_++;
}

void TimerQueue::cancel(TimerId id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void TimerQueue::runDue() {
  const double now = clock_.nowMs();
  // Timers added by an action get this id or a higher one and are passed over, so a zero-delay
  // timer that adds itself again cannot hold the loop here.
  const TimerId newest = next_;
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->id < newest && it->dueMs <= now && (due == timers_.end() || it->dueMs < due->dueMs))
        due = it;
    if (due == timers_.end()) return;
    // Moved out before the action runs, because the action may add or cancel timers and so
    // invalidate iterators and references into the vector.
    Timer timer = std::move(*due);
    timers_.erase(due);
    if (timer.intervalMs > 0) {
      // A late repeating timer runs once and keeps its rhythm rather than catching up.
      double nextDue = timer.dueMs + timer.intervalMs;
      while (nextDue <= now) nextDue += timer.intervalMs;
      // Queued again before the action runs, so the action can cancel its own timer. Due at 100
      // with interval 16, run at 140, it is next due at 148.
      timers_.push_back({timer.id, nextDue, timer.intervalMs, timer.action});
    }
    timer.action();
  }
}

double TimerQueue::msUntilNext() const {
  if (timers_.empty()) return -1;
  double next = timers_.front().dueMs;
  for (const auto& t : timers_) next = std::min(next, t.dueMs);
  return std::max(0.0, next - clock_.nowMs());
}

}  // namespace ombrix
