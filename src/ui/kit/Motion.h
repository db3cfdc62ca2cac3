// Motion on the real clock: values that ease towards a new target over a duration along a
// named curve, the toggle knob's spring, and the endless or one-shot named animations as pure
// functions of time. State is keyed by widget id and forgotten when the widget stops drawing.
#pragma once

#include <imgui.h>

#include <unordered_map>

#include "ui/kit/Theme.h"

namespace ombrix::ui::kit {

// Named animations, given the milliseconds since they began.
namespace anim {
// Fade in: opacity 0 to 1 over 200 ms, ease out.
float fadeIn(double elapsedMs);
struct Pop {
  float opacity, scale;
};
// Pop in for menus: opacity 0 to 1 and scale 0.95 to 1 over 150 ms, ease-out-expo.
Pop popIn(double elapsedMs);
// Spin: the angle in radians, one turn per second (slow spin: per 8 s), linear, endless.
float spin(double elapsedMs, double periodMs = duration::kSpinMs);
// Pulse: opacity 1 to 0.5 and back over 2 s, endless.
float pulse(double elapsedMs);
}  // namespace anim

class Motion {
 public:
  // A value that follows `target`: when the target changes it eases from where it is now to
  // the new target over durationMs along the curve. A new id starts at its target.
  float tween(ImGuiID id, float target, double nowMs, double durationMs,
              const CubicBezier& curve = curve::kDefault);
  ImU32 tweenColor(ImGuiID id, ImU32 target, double nowMs, double durationMs,
                   const CubicBezier& curve = curve::kDefault);
  // A damped spring (unit mass) pulled towards `target`; a new id starts at rest on its target.
  float spring(ImGuiID id, float target, double nowMs, double stiffness, double damping);
  // Milliseconds since the id was first seen (0 on its first frame). A one-shot animation
  // driven by it passes its length, so that frames keep coming until it has run.
  double age(ImGuiID id, double nowMs, double lastsMs = 0);

  // Drops the state of ids not used since the last call (widgets that went away), and closes
  // the frame for settlesAtMs().
  void collect();
  std::size_t size() const;
  // When what the last collected frame drew stops moving by itself (a tween still easing, a
  // spring not at rest, a one-shot animation running): a frame drawn at or after this time shows
  // the final look. 0 when nothing moves.
  double settlesAtMs() const { return settlesAt_; }

 private:
  struct Tween {
    float from, to;
    ImU32 fromColor, toColor;
    double start;
    bool used;
  };
  struct Spring {
    double position, velocity, lastMs;
    bool used;
  };
  struct Age {
    double start;
    bool used;
  };
  std::unordered_map<ImGuiID, Tween> tweens_;
  std::unordered_map<ImGuiID, Spring> springs_;
  std::unordered_map<ImGuiID, Age> ages_;
  double moving_ = 0;  // this frame's settlesAt_ so far
  double settlesAt_ = 0;
};

}  // namespace ombrix::ui::kit
