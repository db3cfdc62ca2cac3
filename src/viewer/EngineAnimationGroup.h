// The engine's animation group as the store and the panels see it. Whoever drives it (the
// timeline through the store, the viewport's keys through the core) is heard: every call that
// changes the pose or the playback tells the owner, so that a frame is drawn.
#pragma once

#include <functional>
#include <utility>

#include "engine/animation/AnimationGroupPlayer.h"
#include "state/AnimationTypes.h"

namespace ombrix {

class EngineAnimationGroup final : public AnimationGroup {
 public:
  // `changed` is called on the interface thread until the group is disposed.
  EngineAnimationGroup(engine::Model& model, int group, std::function<void()> changed = {})
      : player_(model, group), changed_(std::move(changed)) {}

  const std::string& name() const override { return player_.name(); }
  std::vector<std::vector<double>> keyFrames() const override { return player_.keyFrames(); }
  void play(Repeat repeat, bool reversed) override {
    player_.play(repeat == Repeat::Loop       ? engine::Repeat::Loop
                 : repeat == Repeat::PingPong ? engine::Repeat::PingPong
                                              : engine::Repeat::Once,
                 reversed);
    changed();
  }
  void pause() override {
    player_.pause();
    changed();
  }
  void stop() override {
    player_.stop();
    changed();
  }
  void reset() override {
    player_.reset();
    changed();
  }
  void goToFrame(double frame) override {
    player_.goToFrame(frame);
    changed();
  }
  double speedRatio() const override { return player_.speedRatio(); }
  void setSpeedRatio(double ratio) override { player_.setSpeedRatio(ratio); }
  std::optional<double> currentFrame() const override { return player_.currentFrame(); }
  bool isStarted() const override { return player_.isStarted(); }
  bool isPlaying() const override { return player_.isPlaying(); }
  void dispose() override {
    player_.dispose();
    changed_ = nullptr;  // the owner may be gone after this
  }

  void advance(double elapsedMs, bool pose = true) { player_.advance(elapsedMs, pose); }
  void poseAhead(double aheadMs) { player_.poseAhead(aheadMs); }
  std::optional<double> posedFrame() const { return player_.posedFrame(); }

 private:
  void changed() {
    if (changed_) changed_();
  }

  engine::AnimationGroupPlayer player_;
  std::function<void()> changed_;
};

}  // namespace ombrix
