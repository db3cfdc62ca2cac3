#include "viewer/AnimationController.h"

namespace ombrix {
namespace {

bool sameGroups(const std::vector<AnimationClip>& a, const std::vector<AnimationClip>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].group != b[i].group) return false;
  return true;
}

const AnimationClip* clipAt(const std::vector<AnimationClip>& clips, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= clips.size()) return nullptr;
  return &clips[static_cast<std::size_t>(index)];
}

AnimationGroup* groupAt(const std::vector<AnimationClip>& clips, int index) {
  const AnimationClip* clip = clipAt(clips, index);
  return clip ? clip->group.get() : nullptr;
}

// The player's speed is the user's factor on top of the clip's own correction.
void applySpeed(const AnimationClip& clip, const AnimationPlayerState& player) {
  const double ratio = player.speed * clip.timingCorrectionRatio;
  if (clip.group && clip.group->speedRatio() != ratio) clip.group->setSpeedRatio(ratio);
}

}  // namespace

AnimationController::AnimationController(OmbrixViewerStore& store) : store_(store) {
  subscription_ = store_.subscribe(
      animationState,
      [this](const AnimationView& next, const AnimationView& prev) { changed(next, prev); });
}

void AnimationController::changed(const AnimationView& next, const AnimationView& prev) {
  if (writing_) return;
  const auto& [clips, player] = next;
  const auto& [oldClips, oldPlayer] = prev;
  const int index = player->selectedIndex;
  const AnimationClip* clip = clipAt(*clips, index);
  if (!sameGroups(*clips, *oldClips)) {
    // A new model: its groups stand still, at the player's speed.
    if (clip) applySpeed(*clip, *player);
    return;
  }

  if (index != oldPlayer->selectedIndex) {
    if (AnimationGroup* before = groupAt(*oldClips, oldPlayer->selectedIndex)) {
      before->stop();
      before->reset();
    }
  }
  if (!clip || !clip->group) return;
  AnimationGroup& group = *clip->group;
  applySpeed(*clip, *player);

  const Repeat repeat = repeatOf(player->loopMode);
  // The same groups in a new list: a frame move (also one to the frame already stored).
  if (clips != oldClips && clip->currentFrame) {
    if (!group.isStarted()) {
      group.play(repeat, player->isReversed);
      if (!player->isPlaying) group.pause();
    }
    group.goToFrame(*clip->currentFrame);
  }
  if (player->isPlaying != oldPlayer->isPlaying || player->loopMode != oldPlayer->loopMode ||
      player->isReversed != oldPlayer->isReversed || index != oldPlayer->selectedIndex) {
    if (player->isPlaying)
      group.play(repeat, player->isReversed);
    else if (group.isPlaying())
      group.pause();
  }
}

void AnimationController::update() {
  const StoreState& s = store_.state();
  if (!s.playerState->isPlaying) return;
  AnimationGroup* selected = groupAt(*s.animations, s.playerState->selectedIndex);
  if (!selected || selected->isPlaying()) return;
  // The engine ended the clip (one pass): the store hears of it, and no request goes back.
  writing_ = true;
  store_.setPlaying(false);
  writing_ = false;
}

}  // namespace ombrix
