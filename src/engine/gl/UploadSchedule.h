// UploadSchedule: the order and pace in which a model's GPU copies are made. Uploads run on the
// interface thread, so a model of a gigabyte made in one go would stop the window for as long;
// instead each frame makes copies for a few milliseconds and the window goes on drawing and
// answering input in between. A small model still goes up whole in its first frame, so that it
// shows as soon as before. The schedule knows no GL: the caller runs each step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine::gl {

class UploadSchedule {
 public:
  // One GPU copy to make: a geometry, or a texture in one colour space.
  struct Step {
    enum class Kind : std::uint8_t { Geometry, Texture };
    Kind kind = Kind::Geometry;
    int index = 0;
    TexelSpace space = TexelSpace::Srgb;
    std::uint64_t bytes = 0;  // what it copies, for the progress shown
  };
  struct Pace {
    // A model of at most this many bytes goes up in one frame, whatever it takes. Copying
    // runs at a few hundred MB a second on a software driver, so this bounds the stop.
    std::uint64_t wholeBytes = std::uint64_t{64} << 20;
    // Otherwise steps start while less than this has passed in the frame (at least one a frame).
    double msPerFrame = 8;
  };

  // Replaces whatever was still to be made (a model replaced while it went up).
  void start(std::vector<Step> steps, Pace pace);
  void start(std::vector<Step> steps) { start(std::move(steps), Pace{}); }
  void clear() { start({}); }

  // One frame's share, in order; `nowMs` is a monotonic clock. Returns the steps run.
  std::size_t runFrame(const std::function<void(const Step&)>& run,
                       const std::function<double()>& nowMs);

  bool complete() const { return next_ >= steps_.size(); }
  std::uint64_t doneBytes() const { return doneBytes_; }
  std::uint64_t totalBytes() const { return totalBytes_; }
  std::size_t remaining() const { return steps_.size() - next_; }
  // Frames that ran steps, and the time they spent in them, since start.
  int frames() const { return frames_; }
  double busyMs() const { return busyMs_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Pace pace_;
  std::uint64_t doneBytes_ = 0, totalBytes_ = 0;
  int frames_ = 0;
  double busyMs_ = 0;
};

}  // namespace ombrix::engine::gl
