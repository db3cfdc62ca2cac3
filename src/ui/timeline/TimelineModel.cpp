/*
 * Keeps `displayed_` in line with the selected clip while the user's operations go through the
 * store. The operations that move or start playback write to the store first and then call `sync`,
 * so a frame reported by the group replaces the one computed here. If the group reports none, the
 * computed frame stands. The store subscription covers selection and list changes from elsewhere
 * by going back to the new clip's start.
 */
#include "ui/timeline/TimelineModel.h"

#include <string>

namespace ombrix::ui::timeline {
namespace {

// The pointer leads into the vector, so it must not be used after a store action that may replace
// the list.
const AnimationClip* clipAt(const std::vector<AnimationClip>& clips, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= clips.size()) return nullptr;
  return &clips[static_cast<std::size_t>(index)];
}

// Compares groups in order, not whole clips, so a list replaced with the same groups does not
// reset the shown frame.
bool sameGroups(const std::vector<AnimationClip>& a, const std::vector<AnimationClip>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].group != b[i].group) return false;
  return true;
}

}  // namespace

TimelineModel::TimelineModel(OmbrixViewerStore& store) : store_(store) {
  // The subscription handles later changes; a clip already selected needs its start frame set
  // here.
  if (const AnimationClip* clip = selectedClip()) displayed_ = ClipSpan::of(*clip).start;
  // The callback holds `this`, which stays valid because the model can be neither copied nor
  // moved.
  subscription_ = store_.subscribe(
      animationState, [this](const AnimationView& next, const AnimationView& prev) {
        const auto& [clips, player] = next;
        const auto& [oldClips, oldPlayer] = prev;
        // Another clip, or another model's clips: the shown frame starts at the clip's start.
        if (player->selectedIndex == oldPlayer->selectedIndex && sameGroups(*clips, *oldClips))
          return;
        const AnimationClip* clip = clipAt(*clips, player->selectedIndex);
        displayed_ = clip ? ClipSpan::of(*clip).start : 0;
      });
}

const AnimationClip* TimelineModel::selectedClip() const {
  const StoreState& s = store_.state();
  return clipAt(*s.animations, s.playerState->selectedIndex);
}

ClipSpan TimelineModel::span() const {
  const AnimationClip* clip = selectedClip();
  return clip ? ClipSpan::of(*clip) : ClipSpan{};
}

void TimelineModel::sync() {
  const AnimationClip* clip = selectedClip();
  if (!clip || !clip->group) return;
  if (auto frame = clip->group->currentFrame()) displayed_ = *frame;
}

void TimelineModel::follow() {
  sync();
}

void TimelineModel::togglePlay() {
  if (!selectedClip()) return;
  store_.setPlaying(!store_.state().playerState->isPlaying);
  sync();
}

void TimelineModel::chooseClip(int index) {
  const StoreState& s = store_.state();
  const AnimationClip* clip = clipAt(*s.animations, index);
  if (!clip) return;
  // Read before the store changes: a frame move replaces the list the clip lies in.
  const ClipSpan span = ClipSpan::of(*clip);
  const bool hasGroup = static_cast<bool>(clip->group);
  // Must be worked out before `selectAnimation`, after which the index could match for a newly
  // chosen clip too.
  const bool again = index == s.playerState->selectedIndex;
  store_.selectAnimation(index);
  // A clip without a group is selected but not started.
  if (!hasGroup) return;
  if (again) {
    // The clip that plays already starts over: back to the first frame of its direction.
    store_.goToFrame(store_.state().playerState->isReversed ? span.end() : span.start);
  }
  store_.setPlaying(true);
  displayed_ = span.start;
  sync();
}

void TimelineModel::step(double delta) {
  const AnimationClip* clip = selectedClip();
  if (!clip) return;
  sync();  // the bar may be hidden: the frame the model stands at
  // Steps from the frame `sync` just read; with no reported frame, repeated steps add up from the
  // last one shown.
  displayed_ = ClipSpan::of(*clip).stepped(displayed_, delta);
  store_.goToFrame(displayed_);
  sync();
}

void TimelineModel::seek(double fraction) {
  const AnimationClip* clip = selectedClip();
  if (!clip) return;
  // No `sync` beforehand, unlike `step`: the target depends on the fraction alone.
  displayed_ = ClipSpan::of(*clip).frameAt(fraction);
  store_.goToFrame(displayed_);
  sync();
}

void TimelineModel::cycleLoopMode() {
  store_.setLoopMode(std::string(nextLoopMode(store_.state().playerState->loopMode)));
}

void TimelineModel::chooseSpeed(double speed) {
  store_.setSpeed(speed);
}

void TimelineModel::reverse() {
  if (!selectedClip()) return;
  // The direction is set before playback starts, so a paused clip starts out in the new one; a
  // playing clip is only turned round.
  store_.setReversed(!store_.state().playerState->isReversed);
  if (!store_.state().playerState->isPlaying) store_.setPlaying(true);
  sync();
}

}  // namespace ombrix::ui::timeline
