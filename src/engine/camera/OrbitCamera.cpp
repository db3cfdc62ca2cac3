/*
 * Pointer, wheel and key input only add to the inertial offsets; update() then moves alpha, beta,
 * radius and target by them, shrinks them and clamps the result. Position, view and axes are
 * worked out afresh from that state on each call, so nothing cached can go stale. AutoRotation
 * bypasses the offsets and turns alpha directly, which is why its own motion does not count as
 * interaction.
 */
#include "engine/camera/OrbitCamera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace ombrix::engine {
namespace {

// Applying an offset and then shrinking it gives a geometric glide: at inertia 0.9 an offset of
// 0.1 moves 0.1, 0.09, 0.081 and so on, just under 1 in total. The snap to zero ends the glide,
// which the tests against 0 elsewhere rely on.
void decay(double& offset, double factor, double epsilon) {
  offset *= factor;
  if (std::fabs(offset) < epsilon) offset = 0;
}

}  // namespace

glm::dvec3 OrbitCamera::position() const {
  // A zero radius would put the eye on the target and leave the view without a direction.
  const double r = radius == 0 ? 0.0001 : radius;
  return target + glm::dvec3(r * std::cos(alpha) * std::sin(beta), r * std::cos(beta),
                             r * std::sin(alpha) * std::sin(beta));
}

glm::dmat4 OrbitCamera::viewMatrix() const {
  // The up vector is fixed, so beta must stay off 0 and pi, where the line of sight is parallel to
  // it; the default beta limits keep 0.01 away.
  return glm::lookAtLH(position(), target, glm::dvec3(0, 1, 0));
}

glm::dmat4 OrbitCamera::projectionMatrix(double aspect) const {
  if (aspect <= 0) aspect = 1.0;
  if (orthographic) {
    const double h = orthographicHalfHeight();
    // Depth is linear here: a range on both sides of the eye keeps what stands behind it when
    // zoomed in close.
    return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, -maxZ, maxZ);
  }
  return glm::perspectiveLH_NO(fov, aspect, minZ, maxZ);
}

double OrbitCamera::orthographicHalfHeight() const {
  // With radius 5 and fov 0.8 this is 5 x tan(0.4), about 2.11.
  return radius * std::tan(fov / 2);
}

glm::dvec3 OrbitCamera::rightAxis() const {
  const glm::dmat4 view = viewMatrix();
  // glm indexes columns first, so this reads the view rotation's first row, which is the right
  // axis in world space.
  return glm::dvec3(view[0][0], view[1][0], view[2][0]);
}

glm::dvec3 OrbitCamera::upAxis() const {
  const glm::dmat4 view = viewMatrix();
  return glm::dvec3(view[0][1], view[1][1], view[2][1]);
}

void OrbitCamera::pointerMoved(double dx, double dy, bool pan) {
  if (pan) {
    inertialPanningX += -dx / panningSensibility;
    inertialPanningY += dy / panningSensibility;
  } else {
    inertialAlphaOffset -= dx / angularSensibilityX;
    inertialBetaOffset -= dy / angularSensibilityY;
  }
}

void OrbitCamera::wheel(double deltaPixels) {
  // 100 pixels give -100 / (50 x 40) = -0.05, which update() subtracts, so the radius grows.
  inertialRadiusOffset += -deltaPixels / (wheelPrecision * kPixelsPerWheelLine);
}

void OrbitCamera::applyKeys(const OrbitCameraKeys& k) {
  if (k.meta) return;
  // Ctrl is tested before Alt, so with both held the arrows pan.
  if (k.ctrl) {
    const double step = 1.0 / kKeyPanningSensibility;
    if (k.left) inertialPanningX -= step;
    if (k.right) inertialPanningX += step;
    if (k.up) inertialPanningY += step;
    if (k.down) inertialPanningY -= step;
    return;
  }
  if (k.alt) {
    const double step = 1.0 / kKeyZoomingSensibility;
    if (k.up) inertialRadiusOffset += step;
    if (k.down) inertialRadiusOffset -= step;
    return;
  }
  if (k.left) inertialAlphaOffset -= kKeyAngularSpeed;
  if (k.right) inertialAlphaOffset += kKeyAngularSpeed;
  if (k.up) inertialBetaOffset -= kKeyAngularSpeed;
  if (k.down) inertialBetaOffset += kKeyAngularSpeed;
}

void OrbitCamera::update() {
  if (inertialAlphaOffset != 0 || inertialBetaOffset != 0 || inertialRadiusOffset != 0) {
    alpha += inertialAlphaOffset;
    beta += inertialBetaOffset;
    radius -= inertialRadiusOffset;
    decay(inertialAlphaOffset, inertia, kAngularEpsilon);
    decay(inertialBetaOffset, inertia, kAngularEpsilon);
    decay(inertialRadiusOffset, inertia, kAngularEpsilon);
  }
  if (inertialPanningX != 0 || inertialPanningY != 0) {
    // The axes are read after alpha and beta have moved, so the pan follows this frame's view.
    target += rightAxis() * inertialPanningX + upAxis() * inertialPanningY;
    decay(inertialPanningX, panningInertia, kPanEpsilon);
    decay(inertialPanningY, panningInertia, kPanEpsilon);
  }
  checkLimits();
}

void OrbitCamera::checkLimits() {
  beta = std::clamp(beta, lowerBetaLimit, upperBetaLimit);
  // Dropping the leftover zoom at a limit lets the opposite wheel direction act at once.
  if (radius < lowerRadiusLimit) {
    radius = lowerRadiusLimit;
    inertialRadiusOffset = 0;
  }
  if (radius > upperRadiusLimit) {
    radius = upperRadiusLimit;
    inertialRadiusOffset = 0;
  }
}

void AutoRotation::step(OrbitCamera& camera, double nowMs, double dtMs, bool pointerDown) {
  const bool zooming = camera.inertialRadiusOffset != 0;
  // While a zoom offset is still decaying, a held button does not restart the wait.
  if ((pointerDown || camera.hasOrbitOrPanOffset()) && !zooming) {
    interacted_ = true;
    lastInteractionMs_ = nowMs;
  }
  camera.alpha -= speedAt(nowMs) * dtMs / 1000.0;
}

double AutoRotation::speedAt(double nowMs) const {
  if (!interacted_) return kIdleSpeed;
  // Negative during the wait, hence the clamp. 3000 ms after the last interaction it is (3000 -
  // 2000) / 2000 = 0.5, or 0.15 rad/s.
  const double ramp = (nowMs - lastInteractionMs_ - kIdleWaitMs) / kSpinUpMs;
  return kIdleSpeed * std::clamp(ramp, 0.0, 1.0);
}

}  // namespace ombrix::engine
