/*
 * Runs upload steps in list order, a share per frame, with next_ marking the first step still to
 * run.
 */
#include "engine/gl/UploadSchedule.h"

#include <utility>

namespace ombrix::engine::gl {

void UploadSchedule::start(std::vector<Step> steps, Pace pace) {
  steps_ = std::move(steps);
  next_ = 0;
  pace_ = pace;
  doneBytes_ = 0;
  totalBytes_ = 0;
  frames_ = 0;
  busyMs_ = 0;
  for (const Step& s : steps_) totalBytes_ += s.bytes;
}

std::size_t UploadSchedule::runFrame(const std::function<void(const Step&)>& run,
                                     const std::function<double()>& nowMs) {
  if (complete()) return 0;
  // Only a list not yet begun can go up whole.
  const bool whole = next_ == 0 && totalBytes_ <= pace_.wholeBytes;
  const double began = nowMs();
  std::size_t ran = 0;
  // Time is checked between steps, so a step begun at 7 ms of 8 still runs to its end.
  while (!complete() && (whole || ran == 0 || nowMs() - began < pace_.msPerFrame)) {
    const Step step = steps_[next_];
    run(step);
    doneBytes_ += step.bytes;
    ++next_;
    ++ran;
  }
  ++frames_;
  busyMs_ += nowMs() - began;
  return ran;
}

}  // namespace ombrix::engine::gl
