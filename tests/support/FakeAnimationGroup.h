// A stand-in for the engine's animation group: records the calls it gets and plays nothing.
#pragma once

#include <string>
#include <vector>

#include "state/AnimationTypes.h"

namespace ombrix {

// Playback and seek calls are appended to a public list of strings, so a test can check both which
// calls were made and their order. Two flags track whether the group is started and playing, and
// the queries answer from them without any time passing.
class FakeAnimationGroup final : public AnimationGroup {
 public:
  explicit FakeAnimationGroup(std::string name, std::vector<std::vector<double>> keys = {})
      : name_(std::move(name)), keys_(std::move(keys)) {}

  const std::string& name() const override { return name_; }
  std::vector<std::vector<double>> keyFrames() const override { return keys_; }
  void play(Repeat repeat, bool reversed) override {
    const char* mode = repeat == Repeat::Loop       ? "loop"
                       : repeat == Repeat::PingPong ? "pingpong"
                                                    : "once";
    // A reversed loop is recorded as "play(loop, reversed)".
    calls.push_back(std::string("play(") + mode + (reversed ? ", reversed)" : ")"));
    started_ = playing_ = true;
  }
  void pause() override {
    calls.push_back("pause");
    // The group stays started, so a paused group still reports its frame.
    playing_ = false;
  }
  void stop() override {
    calls.push_back("stop");
    started_ = playing_ = false;
  }
  void reset() override { calls.push_back("reset"); }
  void goToFrame(double frame) override {
    // std::to_string writes six decimals, so frame 12 reads "goToFrame(12.000000)".
    calls.push_back("goToFrame(" + std::to_string(frame) + ")");
    // Before play or after stop the call is recorded but the frame does not move.
    if (started_) frame_ = frame;
  }
  double speedRatio() const override { return speed_; }
  // Speed changes are not added to the list.
  void setSpeedRatio(double ratio) override { speed_ = ratio; }
  std::optional<double> currentFrame() const override {
    return started_ ? std::optional<double>(frame_) : std::nullopt;
  }
  bool isStarted() const override { return started_; }
  bool isPlaying() const override { return playing_; }
  void dispose() override { calls.push_back("dispose"); }

  std::vector<std::string> calls;

 private:
  std::string name_;
  std::vector<std::vector<double>> keys_;
  bool started_ = false;
  bool playing_ = false;
  double frame_ = 0;
  double speed_ = 1;
};

}  // namespace ombrix
