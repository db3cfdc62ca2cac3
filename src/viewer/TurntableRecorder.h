// TurntableRecorder: a video of the model turning. The interface thread renders the frames
// offscreen (one per step, while the encoder keeps up) and an encoder thread turns them into a
// WebM file, so the interface keeps running while a recording is made.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Result.h"
#include "state/ToolOptions.h"
#include "viewer/ViewerCore.h"

namespace ombrix {

class TurntableRecorder {
 public:
  static constexpr int kMaxQueued = 3;  // frames rendered ahead of the encoder
  static constexpr int kMinSeconds = 1, kMaxSeconds = 120;

  TurntableRecorder();
  ~TurntableRecorder();
  TurntableRecorder(const TurntableRecorder&) = delete;
  TurntableRecorder& operator=(const TurntableRecorder&) = delete;

  // Why these options cannot be recorded, or nothing.
  static Result<void> check(const TurntableOptions& options);
  // Starts writing `file` (created or emptied). Fails for options check() refuses, while
  // recording, or when the encoder cannot start (the file is removed then).
  Result<void> start(const TurntableOptions& options, const std::filesystem::path& file);
  // Once per interface frame: renders the next frame when the encoder has room for it, and
  // notices the end.
  void step(ViewerCore& core);
  // Stops at once and removes the partial file.
  void cancel();

  bool recording() const { return active_; }
  int framesDone() const { return encoded_.load(); }
  int framesTotal() const { return total_; }
  // Once a recording has ended by itself: the file written, or why it failed.
  std::optional<Result<std::filesystem::path>> takeOutcome();

 private:
  void encoderLoop();
  void stopWorker();

  bool active_ = false;
  TurntableOptions options_;
  int width_ = 0, height_ = 0, total_ = 0, rendered_ = 0;
  std::filesystem::path file_;
  std::atomic<int> encoded_{0};
  std::optional<Result<std::filesystem::path>> outcome_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool cancelled_ = false;
  bool workerDone_ = false;
  std::string workerError_;
  std::thread worker_;
  std::unique_ptr<class WebmWriter> writer_;
};

}  // namespace ombrix
