// AnimationController: drives the model's animation groups from the store's animation slice, so
// that the panels only ever talk to the store. It acts on the engine group each clip record
// carries:
//   - `isPlaying` plays the selected clip as its loop mode says (one pass, looping, or turning
//     round at each end), backwards while `isReversed`, or pauses it; a change of loop mode or
//     direction takes effect at once on a playing clip;
//   - choosing another clip stops the one chosen before and returns it to its first frame;
//   - the selected group plays at `speed` times its clip's own time correction, whichever clip
//     is selected and whichever model is loaded;
//   - every frame move of the selected clip (goToFrame, stepFrame, even to the frame it already
//     holds) seeks its group; a clip that was not running is posed there and stays paused.
// A new clip list (a load) plays nothing: the core hands its groups over stopped.
// update(), once per frame, writes back what only the engine knows: a single pass that reached
// its end is no longer playing. Its own writes never come back to it as requests.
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

  OmbrixViewerStore& store_;
  bool writing_ = false;
  Subscription subscription_;
};

}  // namespace ombrix
