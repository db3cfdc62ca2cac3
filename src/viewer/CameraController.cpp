/*
 * Carries poses between the store and the live camera through two shared records, flight_ and
 * agreed_. A store change reaches requested(), which notes the pose in agreed_ and starts a
 * flight; advance() moves that flight along before each frame. After the frame, update() keeps
 * quiet while a flight lasts, then writes the resting pose to the store if it differs from
 * agreed_.
 */
#include "viewer/CameraController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix {

CameraController::CameraController(OmbrixViewerStore& store, ViewerCore& core)
    : store_(store), core_(core) {
  subscription_ = store_.subscribe([](const StoreState& s) { return s.cameraState; },
                                   [this](const Ref<CameraState>& next) { requested(*next); });
  settings_ = store_.subscribe(
      [](const StoreState& s) { return s.settings; },
      [this](const Ref<CameraSettings>& s) {
        core_.setCameraControls({s->inertia, s->wheelPrecision, s->panningSensibility,
                                 s->lowerRadiusLimit, s->upperRadiusLimit});
      });
}

double CameraController::ease(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Cubic in and out.
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

std::optional<CameraController::Pose> CameraController::livePose() const {
  const engine::OrbitCamera* camera = core_.camera();
  if (!camera) return std::nullopt;
  return Pose{camera->alpha,
              camera->beta,
              camera->radius,
              {camera->target.x, camera->target.y, camera->target.z}};
}

bool CameraController::same(const Pose& a, const Pose& b) {
  // Closer than anything the camera's own snapping would leave behind.
  constexpr double kEpsilon = 1e-9;
  // The tolerance grows with the value: about 1e-9 near 0 and 1e-6 near 1000, so large radii or
  // targets are not told apart by rounding.
  auto near = [](double x, double y) { return std::abs(x - y) <= kEpsilon * (1 + std::abs(y)); };
  return near(a.alpha, b.alpha) && near(a.beta, b.beta) && near(a.radius, b.radius) &&
         near(a.target.x, b.target.x) && near(a.target.y, b.target.y) &&
         near(a.target.z, b.target.z);
}

void CameraController::put(const Pose& p) {
  core_.setCameraView(p.alpha, p.beta, p.radius, glm::dvec3(p.target.x, p.target.y, p.target.z));
}

void CameraController::requested(const CameraState& state) {
  if (writing_ || !core_.camera()) return;
  core_.setOrthographic(state.isOrthographic);
  const Pose to{state.alpha, state.beta, state.radius, state.target};
  const std::optional<Pose> live = livePose();
  // Where a limit clamped the request, the camera's pose differs and update() reports it.
  agreed_ = to;
  // A camera already there needs no flight, but one still under way to another pose has to be
  // dropped.
  if (!live || same(*live, to)) {
    flight_.reset();
    put(to);
    return;
  }
  // The short way round: the angle the flight ends on differs from the request by whole turns,
  // which the last step takes back.
  constexpr double kTurn = 2 * std::numbers::pi;
  Pose near = to;
  // From a live angle of 6.2 to a requested 0.1, the remainder is about 0.183, so the flight ends
  // near 6.383 instead of turning back almost a full circle.
  near.alpha = live->alpha + std::remainder(to.alpha - live->alpha, kTurn);
  flight_ = Flight{*live, near, to, -1};
}

void CameraController::advance(double nowMs) {
  if (!started_ && core_.camera()) {
    started_ = true;
    const CameraSettings& s = *store_.state().settings;
    core_.setCameraControls({s.inertia, s.wheelPrecision, s.panningSensibility, s.lowerRadiusLimit,
                             s.upperRadiusLimit});
    core_.setOrthographic(store_.state().cameraState->isOrthographic);
  }
  if (!flight_) return;
  if (core_.pointerHeld() || !core_.cameraSettled()) {
    // The user took the camera over: it stays where the flight had brought it.
    flight_.reset();
    // With no agreed pose left, update() reports wherever the camera comes to rest.
    agreed_.reset();
    return;
  }
  // The clock starts at the first advance() after the request, so time spent before that frame
  // does not shorten the flight.
  if (flight_->startMs < 0) flight_->startMs = nowMs;
  const double t = (nowMs - flight_->startMs) / kFlightMs;
  if (t >= 1) {
    put(flight_->exact);
    flight_.reset();
    return;
  }
  const double k = ease(t);
  const Pose& a = flight_->from;
  const Pose& b = flight_->to;
  auto mix = [k](double x, double y) { return x + (y - x) * k; };
  put({mix(a.alpha, b.alpha),
       mix(a.beta, b.beta),
       mix(a.radius, b.radius),
       {mix(a.target.x, b.target.x), mix(a.target.y, b.target.y), mix(a.target.z, b.target.z)}});
}

void CameraController::update() {
  if (flight_) return;
  const std::optional<Pose> live = livePose();
  if (!live || !core_.cameraSettled()) return;
  if (agreed_ && same(*live, *agreed_)) return;
  // Noted before the write, so the next frame finds store and camera agreed.
  agreed_ = live;
  writing_ = true;
  store_.setCameraState(
      {.alpha = live->alpha, .beta = live->beta, .radius = live->radius, .target = live->target});
  writing_ = false;
}

}  // namespace ombrix
