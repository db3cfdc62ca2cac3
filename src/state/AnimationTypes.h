// Animation clips as the store holds them, the handle to the engine's animation group they
// carry, and the player state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ombrix {

// What a playing group does at the end of its range: stop there ("once"), start again at the
// other end ("loop"), or turn round ("pingpong").
enum class Repeat { Once, Loop, PingPong };

// What the store and the panels need of one engine animation group. The engine's group
// implements it; tests use a fake. Frames are the engine's frame numbers (60 per second).
class AnimationGroup {
 public:
  virtual ~AnimationGroup() = default;
  virtual const std::string& name() const = 0;
  // Frame numbers of the keys of each targeted animation, ascending.
  virtual std::vector<std::vector<double>> keyFrames() const = 0;
  // A group that is not started, or whose single pass ended, starts at the first frame of its
  // direction (the last one when reversed); a started group resumes where it stands with the
  // new repeat and direction. A single pass that ends holds its last pose, paused.
  virtual void play(Repeat repeat, bool reversed) = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void reset() = 0;
  virtual void goToFrame(double frame) = 0;
  virtual double speedRatio() const = 0;
  virtual void setSpeedRatio(double ratio) = 0;
  // Frame of the first running animation; nothing when nothing runs.
  virtual std::optional<double> currentFrame() const = 0;
  virtual bool isStarted() const = 0;
  virtual bool isPlaying() const = 0;
  virtual void dispose() = 0;
};

struct AnimationClip {
  std::shared_ptr<AnimationGroup> group;
  bool isPlaying = false;
  std::optional<double> currentFrame = 0.0;
  double totalFrames = 0;
  double speedRatio = 1;
  std::optional<double> actualStart;
  std::optional<double> actualEnd;
  std::optional<double> correctedDuration;
  double timingCorrectionRatio = 1;
  // Frame moves asked of the clip (goToFrame, stepFrame) so far: a move to the frame already
  // stored is still news to whoever drives the group, which may have played on since.
  std::uint64_t frameMoves = 0;
  bool operator==(const AnimationClip&) const = default;
};

inline constexpr const char* kLoopOnce = "once";
inline constexpr const char* kLoopLoop = "loop";
inline constexpr const char* kLoopPingpong = "pingpong";

// The playback a loop mode asks for; a mode outside the three plays one pass.
inline Repeat repeatOf(const std::string& loopMode) {
  if (loopMode == kLoopLoop) return Repeat::Loop;
  if (loopMode == kLoopPingpong) return Repeat::PingPong;
  return Repeat::Once;
}

struct AnimationPlayerState {
  int selectedIndex = 0;
  bool isPlaying = false;
  std::string loopMode = kLoopLoop;  // stored as given
  double speed = 1;
  bool isReversed = false;
  bool showSkeleton = false;
  std::optional<std::string> soloedBone;
  bool operator==(const AnimationPlayerState&) const = default;
};

}  // namespace ombrix
