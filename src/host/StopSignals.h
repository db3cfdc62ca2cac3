// The stop signals (SIGTERM, SIGINT, SIGHUP) as requests on a thread of their own, so that a
// loop that is busy or stuck in a library call still ends: the first signal asks the loop to end;
// if it has not ended `grace` later, or a second signal comes, the overdue handler runs (which
// saves what must be saved and ends the process). One instance per process at a time; the
// previous handlers are back once it is gone.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ombrix::host {

class StopSignals {
 public:
  // Both handlers run on the watcher thread. `stop` must only ask (post, set a flag).
  StopSignals(std::function<void()> stop, std::function<void()> overdue,
              std::chrono::milliseconds grace);
  // Call once the loop has ended: no handler runs after this returns.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // False when the signals could not be taken (no pipe or thread): the defaults stay.
  bool active() const { return watcher_.joinable(); }

 private:
  void watch();

  std::function<void()> stop_, overdue_;
  std::chrono::milliseconds grace_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace ombrix::host
