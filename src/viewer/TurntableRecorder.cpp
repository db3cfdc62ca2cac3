#include "viewer/TurntableRecorder.h"

#include <algorithm>
#include <chrono>
#include <numbers>

#include "viewer/WebmWriter.h"

namespace ombrix {

namespace {

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TurntableRecorder::TurntableRecorder() = default;

TurntableRecorder::~TurntableRecorder() {
  cancel();
}

Result<void> TurntableRecorder::check(const TurntableOptions& o) {
  if (o.format != "webm") return Result<void>::failure("Only WebM videos can be recorded");
  if (o.duration < kMinSeconds || o.duration > kMaxSeconds)
    return Result<void>::failure("The duration must be between 1 and 120 seconds");
  if (o.fps != 24 && o.fps != 30 && o.fps != 60)
    return Result<void>::failure("The frame rate must be 24, 30 or 60");
  if (o.width < ViewerCore::kMinStill || o.width > ViewerCore::kMaxStill ||
      o.height < ViewerCore::kMinStill || o.height > ViewerCore::kMaxStill)
    return Result<void>::failure("Width and height must be between 16 and 8192 pixels");
  if (o.rotations < 1 || o.rotations > 100)
    return Result<void>::failure("The model turns 1 to 100 times");
  return {};
}

Result<void> TurntableRecorder::start(const TurntableOptions& options,
                                      const std::filesystem::path& file) {
  if (active_) return Result<void>::failure("A recording is already running");
  if (auto ok = check(options); !ok) return ok;
  // The encoder's colour format halves the picture in both directions: even sizes only.
  width_ = static_cast<int>(options.width) & ~1;
  height_ = static_cast<int>(options.height) & ~1;
  auto writer = WebmWriter::open(file, width_, height_, static_cast<int>(options.fps));
  if (!writer) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return Result<void>::failure(writer.error());
  }
  writer_ = std::move(*writer);
  options_ = options;
  file_ = file;
  total_ = static_cast<int>(options.duration * options.fps);
  rendered_ = 0;
  encoded_ = 0;
  outcome_.reset();
  cancelled_ = false;
  workerDone_ = false;
  workerError_.clear();
  queue_.clear();
  frame_.clear();
  bandTop_ = 0;
  timing_ = {};
  startMs_ = nowMs();
  active_ = true;
  worker_ = std::thread([this] { encoderLoop(); });
  return {};
}

void TurntableRecorder::encoderLoop() {
  for (int n = 0; n < total_; ++n) {
    std::vector<std::uint8_t> frame;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return cancelled_ || !queue_.empty(); });
      if (cancelled_) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    wake_.notify_all();
    if (auto r = writer_->write(frame); !r) {
      std::lock_guard lock(mutex_);
      workerError_ = r.error();
      workerDone_ = true;
      return;
    }
    ++encoded_;
  }
  auto r = writer_->finish();
  std::lock_guard lock(mutex_);
  if (!r) workerError_ = r.error();
  workerDone_ = true;
}

void TurntableRecorder::stopWorker() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  writer_.reset();
  queue_.clear();
  target_ = {};  // its video-sized buffers are not kept between recordings
  active_ = false;
}

bool TurntableRecorder::finishIfDone() {
  {
    std::lock_guard lock(mutex_);
    if (!workerDone_) return false;
  }
  const std::string error = workerError_;
  timing_.totalMs = nowMs() - startMs_;
  stopWorker();
  if (error.empty()) {
    outcome_ = file_;
  } else {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    outcome_ = Result<std::filesystem::path>::failure(error);
  }
  return true;
}

void TurntableRecorder::fail(const std::string& why) {
  cancel();
  outcome_ = Result<std::filesystem::path>::failure(why);
}

bool TurntableRecorder::renderNext(ViewerCore& core) {
  const double began = nowMs();
  if (bandTop_ == 0) {
    // The frame's bands: the whole frame when the image has stages reaching across pixels.
    bandRows_ = core.picturesInBands() ? std::min(kBandRows, height_) : height_;
    frame_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  }
  // The recorder's own target, made once for the recording (again only when the image stage
  // changes between banded and whole frames).
  if (target_.width() != width_ || target_.height() != bandRows_) {
    if (auto r = target_.resize(width_, bandRows_); !r) {
      fail("Cannot render the video: " + r.error());
      return false;
    }
  }
  // Frame n shows the camera n / total of the way round; the last frame stops one step short
  // of the first, so the video loops without a repeated frame.
  const double turn = 2 * std::numbers::pi * static_cast<double>(options_.rotations) *
                      static_cast<double>(rendered_) / static_cast<double>(total_);
  // The last band keeps the band's height and ends at the frame's bottom; only its new rows
  // are taken.
  const int top = std::min(bandTop_, height_ - bandRows_);
  auto band = core.renderTurned(target_, turn, height_, top);
  if (!band) {
    fail(band.error());
    return false;
  }
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::copy(
      band->begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(bandTop_ - top) * row),
      band->end(),
      frame_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(bandTop_) * row));
  bandTop_ = top + bandRows_;
  timing_.renderMs += nowMs() - began;
  if (bandTop_ < height_) return true;
  bandTop_ = 0;
  ++rendered_;
  timing_.frames = rendered_;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(frame_));
  }
  frame_ = {};
  wake_.notify_all();
  return true;
}

void TurntableRecorder::step(ViewerCore& core, double budgetMs) {
  if (!active_) return;
  const double began = nowMs();
  for (;;) {
    if (finishIfDone()) return;
    std::size_t queued = 0;
    {
      std::lock_guard lock(mutex_);
      queued = queue_.size();
    }
    // A frame begun is finished; a new one waits for room at the encoder.
    if (rendered_ >= total_ || (bandTop_ == 0 && queued >= kMaxQueued)) return;
    if (!renderNext(core)) return;
    if (nowMs() - began >= budgetMs) return;
  }
}

void TurntableRecorder::cancel() {
  if (!active_) return;
  stopWorker();
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

std::optional<Result<std::filesystem::path>> TurntableRecorder::takeOutcome() {
  auto out = std::move(outcome_);
  outcome_.reset();
  return out;
}

}  // namespace ombrix
