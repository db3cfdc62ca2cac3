// AnimationGroupPlayer: plays one of a model's animation groups by writing node transforms and
// morph weights into the model. Frames are glTF seconds x kFramesPerSecond; the group advances
// kFramesPerSecond of its own frame numbers per second times its speed ratio, driven by the render
// loop, forwards or backwards. A pass that ends (Repeat::Once) holds its last pose, paused, so
// that whoever shows the frame sees where it stopped; the next play starts a new pass.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine {

// Value of one targeted animation at a frame (clamped to its key range): 3 floats for
// translation and scale, 4 (x, y, z, w) for rotation, one per morph target for weights.
void sampleAnimation(const TargetedAnimation& animation, float frame, std::vector<float>& out);

// Writes one key's value into the model property that `target` names, brought into the range
// the property allows (a factor above 1 as 1). Returns false, changing nothing, when the target
// does not exist in the model, the count is wrong or a value is not finite.
bool writeProperty(Model& model, const PropertyTarget& target, std::span<const float> values);

// What happens at the end of the play range: stop there, start again at the other end, or turn
// round and play the other way.
enum class Repeat { Once, Loop, PingPong };

class AnimationGroupPlayer {
 public:
  // The model must outlive the player (or the player be disposed first).
  AnimationGroupPlayer(Model& model, int group);

  const std::string& name() const;
  float from() const;
  float to() const;
  // Key frames of each targeted animation.
  std::vector<std::vector<double>> keyFrames() const;

  // A group that is not started (or whose pass ended) starts at the first frame of its direction
  // (the last frame when reversed); a started one resumes where it stands with the new repeat and
  // direction.
  void play(Repeat repeat, bool reversed = false);
  void play(bool loop) { play(loop ? Repeat::Loop : Repeat::Once); }
  void pause();
  void stop();
  void reset();
  void goToFrame(double frame);
  double speedRatio() const { return speedRatio_; }
  void setSpeedRatio(double ratio) { speedRatio_ = ratio; }
  std::optional<double> currentFrame() const;
  bool isStarted() const { return started_; }
  bool isPlaying() const { return started_ && !paused_; }
  // Moving towards the first frame (a reversed play, or the way back of a ping-pong).
  bool movingBackwards() const { return direction_ < 0; }
  // Removes the group from the model's playback: it does nothing afterwards.
  void dispose();

  // Moves the group's time by the milliseconds since the last call and, with `pose`, poses the
  // model there. A renderer that draws a frame over a while moves the time without posing
  // (every interface frame) and poses once per frame, for when that frame will be complete
  // (poseAhead), so that the model never changes under a frame being drawn.
  void advance(double elapsedMs, bool pose = true);
  // Poses the model `aheadMs` after the group's time (a paused group: at its frame), leaving the
  // time where it is.
  void poseAhead(double aheadMs);
  // The frame the model was last posed at; nothing before the first pose.
  std::optional<double> posedFrame() const { return posed_; }

 private:
  const AnimationGroup* group() const;
  void apply(double frame);
  // Where a playing group stands `elapsedMs` after now.
  struct Step {
    double frame, direction;
    bool ended;
  };
  Step after(double elapsedMs) const;

  Model* model_;
  int group_;
  std::string name_;
  bool disposed_ = false;
  bool started_ = false;
  bool paused_ = false;
  bool ended_ = false;  // a pass ended: paused on its last frame, the next play starts anew
  Repeat repeat_ = Repeat::Once;
  bool reversed_ = false;
  double direction_ = 1;
  double frame_ = 0;
  double speedRatio_ = 1;
  std::optional<double> posed_;
  std::vector<float> scratch_;
};

}  // namespace ombrix::engine
