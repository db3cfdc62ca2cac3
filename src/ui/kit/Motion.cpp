/*
 * Computes animated values from times the caller passes in; nothing here reads a clock. The anim
 * functions are stateless, while Motion keeps an entry per id, created on first use and marked as
 * used by each call. Calls that are still moving push moving_ forward, and collect() ends the
 * frame by dropping unmarked entries and publishing that time.
 */
#include "ui/kit/Motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix::ui::kit {

namespace anim {

float fadeIn(double elapsedMs) {
  return static_cast<float>(curve::kEaseOut(elapsedMs / duration::kFadeInMs));
}

Pop popIn(double elapsedMs) {
  const auto p = static_cast<float>(curve::kEaseOutExpo(elapsedMs / duration::kPopInMs));
  return {p, 0.95f + 0.05f * p};
}

float spin(double elapsedMs, double periodMs) {
  return static_cast<float>(2 * std::numbers::pi * std::fmod(std::max(elapsedMs, 0.0), periodMs) /
                            periodMs);
}

float pulse(double elapsedMs) {
  // Keyframes 0%, 100%: 1; 50%: 0.5, each half eased in and out.
  const double p = std::fmod(std::max(elapsedMs, 0.0), duration::kPulseMs) / duration::kPulseMs;
  // The second half runs the curve backwards, so both halves meet at 1 when p is 0.5, giving the
  // lowest opacity, 0.5.
  const double half = p < 0.5 ? curve::kEaseInOut(p * 2) : 1 - curve::kEaseInOut((p - 0.5) * 2);
  return static_cast<float>(1 - 0.5 * half);
}

}  // namespace anim

float Motion::tween(ImGuiID id, float target, double nowMs, double durationMs,
                    const CubicBezier& curve) {
  auto [it, fresh] = tweens_.try_emplace(id, Tween{target, target, 0, 0, nowMs, true});
  Tween& t = it->second;
  t.used = true;
  const auto at = [&](double now) {
    if (durationMs <= 0) return t.to;
    const auto p = static_cast<float>(curve((now - t.start) / durationMs));
    return t.from + (t.to - t.from) * p;
  };
  if (!fresh && target != t.to) {
    // The current value has to be taken first, as at() reads the `to` and `start` that the next
    // two lines overwrite. A target changed midway therefore continues without a jump.
    t.from = at(nowMs);
    t.to = target;
    t.start = nowMs;
  }
  if (t.from != t.to && nowMs < t.start + durationMs)
    moving_ = std::max(moving_, t.start + durationMs);
  return at(nowMs);
}

ImU32 Motion::tweenColor(ImGuiID id, ImU32 target, double nowMs, double durationMs,
                         const CubicBezier& curve) {
  // Colours share tweens_ with the float tweens, so one id must not serve both: the second kind
  // would find the first one's entry.
  auto [it, fresh] = tweens_.try_emplace(id, Tween{0, 0, target, target, nowMs, true});
  Tween& t = it->second;
  t.used = true;
  const auto at = [&](double now) {
    if (durationMs <= 0) return t.toColor;
    return mix(t.fromColor, t.toColor, static_cast<float>(curve((now - t.start) / durationMs)));
  };
  if (!fresh && target != t.toColor) {
    t.fromColor = at(nowMs);
    t.toColor = target;
    t.start = nowMs;
  }
  if (t.fromColor != t.toColor && nowMs < t.start + durationMs)
    moving_ = std::max(moving_, t.start + durationMs);
  return at(nowMs);
}

float Motion::spring(ImGuiID id, float target, double nowMs, double stiffness, double damping) {
  auto [it, fresh] = springs_.try_emplace(id, Spring{target, 0, nowMs, true});
  Spring& s = it->second;
  s.used = true;
  // Time running backwards counts as no time, and a long gap as one second, which bounds the loop
  // to about 1000 steps.
  double dt = std::clamp(nowMs - s.lastMs, 0.0, 1000.0) / 1000;
  s.lastMs = nowMs;
  // Semi-implicit Euler in steps of at most 1 ms: stable for these stiffnesses.
  while (dt > 0) {
    const double h = std::min(dt, 0.001);
    s.velocity += (-stiffness * (s.position - target) - damping * s.velocity) * h;
    s.position += s.velocity * h;
    dt -= h;
  }
  // Both conditions are needed: a spring crossing its target is close to it but still fast.
  // Snapping ends the endless tiny swings, so frames can stop being requested.
  if (std::abs(s.position - target) < 1e-3 && std::abs(s.velocity) < 1e-2) {
    s.position = target;
    s.velocity = 0;
  } else {
    moving_ = std::max(moving_, nowMs + 1);  // still swinging: the next frame moves it on
  }
  return static_cast<float>(s.position);
}

double Motion::age(ImGuiID id, double nowMs, double lastsMs) {
  auto [it, fresh] = ages_.try_emplace(id, Age{nowMs, true});
  it->second.used = true;
  // With lastsMs at 0 the age is only measured and asks for no further frames.
  if (nowMs < it->second.start + lastsMs) moving_ = std::max(moving_, it->second.start + lastsMs);
  return nowMs - it->second.start;
}

// Belongs once after a frame's widgets: an entry survives only if it was used since the previous
// call, so a second call straight away would empty all three maps.
void Motion::collect() {
  const auto sweep = [](auto& map) {
    std::erase_if(map, [](const auto& e) { return !e.second.used; });
    for (auto& e : map) e.second.used = false;
  };
  sweep(tweens_);
  sweep(springs_);
  sweep(ages_);
  settlesAt_ = moving_;
  moving_ = 0;
}

std::size_t Motion::size() const {
  return tweens_.size() + springs_.size() + ages_.size();
}

}  // namespace ombrix::ui::kit
