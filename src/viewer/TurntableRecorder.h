// TurntableRecorder: a video of the model turning. The frames are drawn offscreen into the
// recorder's own target at the video's width (never the 3D view's frame, which is not redrawn
// for them), in bands of rows where the image allows it, as many bands in each call of step()
// as its time share allows, and an encoder thread turns them into a WebM file, so the interface
// keeps answering while a recording is made, whatever a whole frame costs. Lives on the
// interface thread with the GL context current.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/gl/FrameTarget.h"
#include "platform/Result.h"
#include "state/ToolOptions.h"
#include "viewer/ViewerCore.h"

namespace ombrix {

class TurntableRecorder {
 public:
  static constexpr int kMaxQueued = 3;  // frames rendered ahead of the encoder
  static constexpr int kMinSeconds = 1, kMaxSeconds = 120;
  // The time step() may take when frames are quick to draw: the interface's own frame gets the
  // rest of a turn. A frame that takes longer is still drawn, one per call.
  static constexpr double kStepBudgetMs = 40;
  // Rows drawn at once: an eighth of a 1080-row frame (a picture with bloom or a vignette is
  // drawn whole, see ViewerCore::picturesInBands).
  static constexpr int kBandRows = 136;

  TurntableRecorder();
  ~TurntableRecorder();
  TurntableRecorder(const TurntableRecorder&) = delete;
  TurntableRecorder& operator=(const TurntableRecorder&) = delete;

  // Why these options cannot be recorded, or nothing.
  static Result<void> check(const TurntableOptions& options);
  // Starts writing `file` (created or emptied). Fails for options check() refuses, while
  // recording, or when the encoder cannot start (the file is removed then).
  Result<void> start(const TurntableOptions& options, const std::filesystem::path& file);
  // Draws the next bands of frames while the encoder has room for them, until `budgetMs` have
  // passed (at least one band when there is room), and notices the end.
  void step(ViewerCore& core, double budgetMs = kStepBudgetMs);
  // Stops at once and removes the partial file.
  void cancel();

  bool recording() const { return active_; }
  int framesDone() const { return encoded_.load(); }
  int framesRendered() const { return rendered_; }
  int framesTotal() const { return total_; }
  // Once a recording has ended by itself: the file written, or why it failed.
  std::optional<Result<std::filesystem::path>> takeOutcome();
  // The last recording's figures, for the log: wall time from start to end and the time spent
  // drawing and reading back its frames.
  struct Timing {
    double totalMs = 0, renderMs = 0;
    int frames = 0;
  };
  const Timing& lastTiming() const { return timing_; }

 private:
  void encoderLoop();
  void stopWorker();
  // Ends the recording when the encoder is done; true when it has ended.
  bool finishIfDone();
  // Draws the next band of frame `rendered_` (and queues the frame when it is complete); false
  // when the recording ended on a failure.
  bool renderNext(ViewerCore& core);
  void fail(const std::string& why);

  bool active_ = false;
  TurntableOptions options_;
  int width_ = 0, height_ = 0, total_ = 0, rendered_ = 0;
  std::filesystem::path file_;
  std::atomic<int> encoded_{0};
  std::optional<Result<std::filesystem::path>> outcome_;
  engine::gl::FrameTarget target_;
  std::vector<std::uint8_t> frame_;  // the frame being drawn, rows top first
  int bandTop_ = 0;                  // its next row; 0: none drawn yet
  int bandRows_ = 0;                 // its band height
  double startMs_ = 0;
  Timing timing_;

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
