/*
 * Reduces a clip to a start, a key range and a shown length, then converts between the clip's
 * frames and shown frames. `ClipSpan::of` replaces non-finite input and negative lengths first, so
 * the conversions only have to guard against zero lengths. `elapsed` maps a frame to shown frames
 * and `toFrame` maps back; progress, track presses and steps are built on these two, which keeps
 * them in agreement. The rest writes times and speeds as text and looks up loop modes.
 */
#include "ui/timeline/ClipSpan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ombrix::ui::timeline {
namespace {

double finiteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}

}  // namespace

std::string formatFrames(double frames, double fps) {
  if (!std::isfinite(frames) || frames < 0) frames = 0;
  if (!std::isfinite(fps) || fps <= 0) fps = kFramesPerSecond;
  // Beyond a few million years of frames the text stops meaning anything; keep it printable.
  frames = std::min(frames, 1e15);
  const double seconds = frames / fps;
  const double minutes = std::floor(seconds / 60);
  const double whole = std::floor(std::fmod(seconds, 60));
  // Taken from the frames, not from the fraction of `seconds`, which could round down a frame:
  // 3725 at 60 fps gives 1:02:05.
  const double part = std::floor(std::fmod(frames, fps));
  char text[64];
  if (minutes > 0)
    std::snprintf(text, sizeof text, "%.0f:%02.0f:%02.0f", minutes, whole, part);
  else
    std::snprintf(text, sizeof text, "%.0f:%02.0f", whole, part);
  return text;
}

std::string speedText(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, "%gx", speed);
  return text;
}

ClipSpan ClipSpan::of(const AnimationClip& clip) {
  ClipSpan span;
  span.start = finiteOr(clip.actualStart.value_or(0), 0);
  span.length = std::max(0.0, finiteOr(clip.totalFrames, 0));
  if (clip.actualEnd) {
    span.keyLength = std::max(0.0, finiteOr(*clip.actualEnd - span.start, 0));
  } else {
    // Without a measured end the shown length is the key range, corrected by the clip's ratio.
    const double ratio = clip.timingCorrectionRatio;
    span.keyLength = span.length * (std::isfinite(ratio) && ratio > 0 ? ratio : 1);
  }
  return span;
}

double ClipSpan::elapsed(double frame) const {
  if (keyLength <= 0 || !std::isfinite(frame)) return 0;
  const double moved = frame - start;
  if (moved <= 0) return 0;
  if (moved >= keyLength) return length;
  if (keyLength == length) return moved;
  // With start 10, keyLength 60 and length 120, frame 40 has moved 30 and shows as 60.
  return moved * length / keyLength;
}

double ClipSpan::progress(double frame) const {
  if (length <= 0) return 0;
  return std::clamp(elapsed(frame) / length * 100, 0.0, 100.0);
}

double ClipSpan::toFrame(double shown) const {
  if (length <= 0 || shown <= 0) return start;
  if (shown >= length) return end();
  if (keyLength == length) return start + shown;
  return start + shown * keyLength / length;
}

double ClipSpan::frameAt(double fraction) const {
  if (!std::isfinite(fraction)) fraction = 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Rounding happens in shown frames, before the mapping, so the resulting clip frame may be
  // fractional.
  return toFrame(std::floor(fraction * length + 0.5));
}

double ClipSpan::stepped(double frame, double delta) const {
  // Both calls clamp, so a step past either end stops there. If 120 shown frames cover 60 key
  // frames, a delta of 1 moves the clip by 0.5.
  return toFrame(elapsed(frame) + delta);
}

const LoopModeEntry& loopModeEntry(std::string_view mode) {
  for (const LoopModeEntry& e : kLoopModes)
    if (e.mode == mode) return e;
  return kLoopModes[1];
}

std::string_view nextLoopMode(std::string_view mode) {
  for (std::size_t i = 0; i < kLoopModes.size(); ++i)
    if (kLoopModes[i].mode == mode) return kLoopModes[(i + 1) % kLoopModes.size()].mode;
  return kLoopOnce;
}

}  // namespace ombrix::ui::timeline
