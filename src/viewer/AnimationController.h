// AnimationController: drives the model's animation groups from the store's animation slice, so
// that the panels only ever talk to the store. It acts on the engine group each clip record
// carries:
//   - `isPlaying` plays the selected clip (looping unless the loop mode is "once") or pauses it;
//   - choosing another clip stops the one chosen before and returns it to its first frame;
//   - `speed` becomes the selected group's speed ratio ("pingpong" and reversal are not played
//     yet: they loop forwards);
//   - a moved `currentFrame` of the selected clip (goToFrame, stepFrame) seeks its group; a clip
//     that was not running holds that frame, paused.
// A new clip list (a load) changes nothing: the core hands its groups over stopped.
// update(), once per frame, writes back what only the engine knows: a clip played "once" that
// reached its end is no longer playing. Its own writes never come back to it as requests.
#pragma once

#include <memory>
#include <vector>

#include "platform/Subscription.h"
#include "state/OmbrixViewerStore.h"

namespace ombrix {

class AnimationController {
 public:
  explicit AnimationController(OmbrixViewerStore& store);
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  void update();

 private:
  void changed(const AnimationView& next, const AnimationView& prev);
  AnimationGroup* group(const std::vector<AnimationClip>& clips, int index) const;

  OmbrixViewerStore& store_;
  bool writing_ = false;
  Subscription subscription_;
};

}  // namespace ombrix
