#include "viewer/CameraController.h"

#include <cmath>

namespace ombrix {

CameraController::CameraController(OmbrixViewerStore& store, ViewerCore& core)
    : store_(store), core_(core) {
  subscription_ = store_.subscribe([](const StoreState& s) { return s.cameraState; },
                                   [this](const Ref<CameraState>& next) { requested(*next); });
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
  auto near = [](double x, double y) { return std::abs(x - y) <= kEpsilon * (1 + std::abs(y)); };
  return near(a.alpha, b.alpha) && near(a.beta, b.beta) && near(a.radius, b.radius) &&
         near(a.target.x, b.target.x) && near(a.target.y, b.target.y) &&
         near(a.target.z, b.target.z);
}

void CameraController::requested(const CameraState& state) {
  if (writing_ || !core_.camera()) return;
  core_.setCameraView(state.alpha, state.beta, state.radius,
                      glm::dvec3(state.target.x, state.target.y, state.target.z));
  // Where a limit clamped the request, the camera's pose differs and update() reports it.
  agreed_ = Pose{state.alpha, state.beta, state.radius, state.target};
}

void CameraController::update() {
  const std::optional<Pose> live = livePose();
  if (!live || !core_.cameraSettled()) return;
  if (agreed_ && same(*live, *agreed_)) return;
  agreed_ = live;
  writing_ = true;
  store_.setCameraState(
      {.alpha = live->alpha, .beta = live->beta, .radius = live->radius, .target = live->target});
  writing_ = false;
}

}  // namespace ombrix
