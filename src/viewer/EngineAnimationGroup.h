// The engine's animation group as the store and the panels see it.
#pragma once

#include "engine/animation/AnimationGroupPlayer.h"
#include "state/AnimationTypes.h"

namespace ombrix {

class EngineAnimationGroup final : public AnimationGroup {
 public:
  EngineAnimationGroup(engine::Model& model, int group) : player_(model, group) {}

  const std::string& name() const override { return player_.name(); }
  std::vector<std::vector<double>> keyFrames() const override { return player_.keyFrames(); }
  void play(bool loop) override { player_.play(loop); }
  void pause() override { player_.pause(); }
  void stop() override { player_.stop(); }
  void reset() override { player_.reset(); }
  void goToFrame(double frame) override { player_.goToFrame(frame); }
  double speedRatio() const override { return player_.speedRatio(); }
  void setSpeedRatio(double ratio) override { player_.setSpeedRatio(ratio); }
  std::optional<double> currentFrame() const override { return player_.currentFrame(); }
  bool isStarted() const override { return player_.isStarted(); }
  bool isPlaying() const override { return player_.isPlaying(); }
  void dispose() override { player_.dispose(); }

  void advance(double elapsedMs) { player_.advance(elapsedMs); }

 private:
  engine::AnimationGroupPlayer player_;
};

}  // namespace ombrix
