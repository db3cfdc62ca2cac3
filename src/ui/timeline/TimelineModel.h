// What the player bar and the Animation menu act on: the selected clip, the frame shown for it,
// and the user's operations on playback, each carried out through the store's animation actions
// (the animation controller turns them into the group's playback). It outlives the bar, so the
// menu and its keys work while the bar is hidden, and the bar shows the same frame when it comes
// back.
#pragma once

#include "platform/Subscription.h"
#include "state/OmbrixViewerStore.h"
#include "ui/timeline/ClipSpan.h"

namespace ombrix::ui::timeline {

class TimelineModel {
 public:
  explicit TimelineModel(OmbrixViewerStore& store);
  TimelineModel(const TimelineModel&) = delete;
  TimelineModel& operator=(const TimelineModel&) = delete;

  // The selected clip; none when the list is empty or the index lies outside it.
  const AnimationClip* selectedClip() const;
  ClipSpan span() const;
  // The frame shown, in the clip's own frame numbers.
  double displayedFrame() const { return displayed_; }
  // Once per interface frame, after the 3D frame was drawn: the shown frame is the selected
  // group's, so the number matches the pose on screen. A group that reports none (stopped,
  // never played) leaves it where it is.
  void follow();

  // Play or pause the selected clip (the play button, Space, the menu's Play/Pause).
  void togglePlay();
  // The clip menu's row: the clip plays from its start, also when it was the selected one.
  void chooseClip(int index);
  // Shown frames forwards (positive) or back, from the shown frame, within the clip.
  void step(double delta);
  // The point `fraction` of the track's width from its left edge.
  void seek(double fraction);
  void cycleLoopMode();
  void chooseSpeed(double speed);
  // Turns the playing direction round and plays.
  void reverse();

 private:
  void sync();

  OmbrixViewerStore& store_;
  double displayed_ = 0;
  Subscription subscription_;
};

}  // namespace ombrix::ui::timeline
