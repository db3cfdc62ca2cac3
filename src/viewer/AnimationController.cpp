#include "viewer/AnimationController.h"

namespace ombrix {
namespace {

bool sameGroups(const std::vector<AnimationClip>& a, const std::vector<AnimationClip>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].group != b[i].group) return false;
  return true;
}

}  // namespace

AnimationController::AnimationController(OmbrixViewerStore& store) : store_(store) {
  subscription_ = store_.subscribe(
      animationState,
      [this](const AnimationView& next, const AnimationView& prev) { changed(next, prev); });
}

AnimationGroup* AnimationController::group(const std::vector<AnimationClip>& clips,
                                           int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= clips.size()) return nullptr;
  return clips[static_cast<std::size_t>(index)].group.get();
}

void AnimationController::changed(const AnimationView& next, const AnimationView& prev) {
  if (writing_) return;
  const auto& [clips, player] = next;
  const auto& [oldClips, oldPlayer] = prev;
  if (!sameGroups(*clips, *oldClips)) return;  // a new model: its groups stand still

  const int index = player->selectedIndex;
  AnimationGroup* selected = group(*clips, index);
  if (index != oldPlayer->selectedIndex) {
    if (AnimationGroup* before = group(*oldClips, oldPlayer->selectedIndex)) {
      before->stop();
      before->reset();
    }
  }
  if (!selected) return;
  if (player->speed != selected->speedRatio()) selected->setSpeedRatio(player->speed);

  const AnimationClip& clip = (*clips)[static_cast<std::size_t>(index)];
  const AnimationClip& oldClip = (*oldClips)[static_cast<std::size_t>(index)];
  if (clip.currentFrame != oldClip.currentFrame && clip.currentFrame) {
    if (!selected->isStarted()) {
      selected->play(player->loopMode != kLoopOnce);
      if (!player->isPlaying) selected->pause();
    }
    selected->goToFrame(*clip.currentFrame);
  }
  const bool loop = player->loopMode != kLoopOnce;
  if (player->isPlaying != oldPlayer->isPlaying || player->loopMode != oldPlayer->loopMode ||
      index != oldPlayer->selectedIndex) {
    if (player->isPlaying)
      selected->play(loop);
    else if (selected->isPlaying())
      selected->pause();
  }
}

void AnimationController::update() {
  const StoreState& s = store_.state();
  if (!s.playerState->isPlaying) return;
  AnimationGroup* selected = group(*s.animations, s.playerState->selectedIndex);
  if (!selected || selected->isPlaying()) return;
  // The engine ended the clip (one pass of "once"): the store hears of it, and no request
  // goes back.
  writing_ = true;
  store_.setPlaying(false);
  writing_ = false;
}

}  // namespace ombrix
