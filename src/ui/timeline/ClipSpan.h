// The arithmetic of the player bar: how a clip's frames are shown as time, where a press on the
// track lands, how far a step goes, and the texts of times, speeds and loop modes.
//
// One frame space: the displayed frame is the clip's own frame number (what its group reports
// and goes to), and everything shown of it (elapsed time, fill, total) is the clip's key range
// mapped onto its length as played. For a clip whose playing time was corrected, the key range
// and the shown length differ; the mapping keeps the fill at 100 % exactly on the last key.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "state/AnimationTypes.h"

namespace ombrix::ui::timeline {

// The groups' frame numbers per second of glTF time: shown times are real seconds.
inline constexpr double kFramesPerSecond = 60;

// "s:ff" under a minute, else "m:ss:ff" (minutes are never folded into hours); the frame part
// counts 0..fps-1. Negative or non-finite counts read as 0.
std::string formatFrames(double frames, double fps = kFramesPerSecond);

// A speed in its shortest decimal form with an "x": 0.25x, 1x, 1.5x.
std::string speedText(double speed);

struct ClipSpan {
  double start = 0;      // the first key's frame
  double keyLength = 0;  // frames from the first key to the last
  double length = 0;     // the length shown, in frames as played (the corrected one, if any)

  static ClipSpan of(const AnimationClip& clip);

  double end() const { return start + keyLength; }
  // Frames as played since the start, 0..length.
  double elapsed(double frame) const;
  // Percent of the length played, 0..100.
  double progress(double frame) const;
  // The frame under a point of the track, `fraction` of its width from the left edge: a whole
  // number of shown frames (halves round up), on the key range.
  double frameAt(double fraction) const;
  // `delta` shown frames away from `frame`, kept on the key range.
  double stepped(double frame, double delta) const;

 private:
  double toFrame(double shown) const;
};

struct LoopModeEntry {
  std::string_view mode;
  std::string_view label;
  std::string_view icon;  // Lucide name
};
// In cycling order.
inline constexpr std::array<LoopModeEntry, 3> kLoopModes{{
    {kLoopOnce, "Once", "repeat-1"},
    {kLoopLoop, "Loop", "repeat"},
    {kLoopPingpong, "Ping-Pong", "arrow-left-right"},
}};
// The row of a mode; the "loop" row for a mode outside the table.
const LoopModeEntry& loopModeEntry(std::string_view mode);
// The mode after `mode` in cycling order, wrapping; "once" for a mode outside the table.
std::string_view nextLoopMode(std::string_view mode);

inline constexpr std::array<double, 7> kSpeeds{0.25, 0.5, 0.75, 1, 1.25, 1.5, 2};

}  // namespace ombrix::ui::timeline
