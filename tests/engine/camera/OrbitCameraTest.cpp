#include "engine/camera/OrbitCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix::engine {
namespace {

constexpr double kPi = std::numbers::pi;

void runFrames(OrbitCamera& c, int frames) {
  for (int i = 0; i < frames; ++i) c.update();
}

TEST(OrbitCameraTest, PositionFromAnglesAndRadius) {
  OrbitCamera c;
  const glm::dvec3 p = c.position();
  EXPECT_NEAR(p.x, 3.0619, 1e-4);
  EXPECT_NEAR(p.y, 2.5, 1e-4);
  EXPECT_NEAR(p.z, 3.0619, 1e-4);
  c.target = {1, 2, 3};
  c.alpha = 0;
  c.beta = kPi / 2;
  c.radius = 2;
  const glm::dvec3 q = c.position();
  EXPECT_NEAR(q.x, 3, 1e-9);
  EXPECT_NEAR(q.y, 2, 1e-9);
  EXPECT_NEAR(q.z, 3, 1e-9);
  // The view looks from the position at the target: the target lies straight ahead (+Z in a
  // left-handed view space) at the radius.
  const glm::dvec4 t = c.viewMatrix() * glm::dvec4(c.target, 1);
  EXPECT_NEAR(t.x, 0, 1e-9);
  EXPECT_NEAR(t.y, 0, 1e-9);
  EXPECT_NEAR(t.z, 2, 1e-9);
}

TEST(OrbitCameraTest, DragOffsetsDecayByInertiaToAboutTenTimesTheirSize) {
  OrbitCamera c;
  const double alpha0 = c.alpha, beta0 = c.beta;
  c.pointerMoved(100, -50, /*pan=*/false);
  EXPECT_DOUBLE_EQ(c.inertialAlphaOffset, -0.1);
  EXPECT_DOUBLE_EQ(c.inertialBetaOffset, 0.05);
  c.update();
  EXPECT_DOUBLE_EQ(c.alpha, alpha0 - 0.1);
  EXPECT_NEAR(c.inertialAlphaOffset, -0.09, 1e-12);
  runFrames(c, 200);
  EXPECT_EQ(c.inertialAlphaOffset, 0);  // snapped, not creeping forever
  EXPECT_EQ(c.inertialBetaOffset, 0);
  EXPECT_NEAR(c.alpha - alpha0, -1.0, 0.01);
  EXPECT_NEAR(c.beta - beta0, 0.5, 0.01);
}

TEST(OrbitCameraTest, PanMovesTheTargetAlongTheCameraAxes) {
  OrbitCamera c;
  c.alpha = -kPi / 2;  // camera on -Z looking toward +Z: right is +X, up is +Y
  c.beta = kPi / 2;
  c.pointerMoved(-100, 0, /*pan=*/true);  // drag left: the view moves right
  runFrames(c, 300);
  EXPECT_NEAR(c.target.x, 1.0, 0.02);
  EXPECT_NEAR(c.target.y, 0.0, 1e-9);
  EXPECT_NEAR(c.target.z, 0.0, 1e-9);
  c.pointerMoved(0, 100, /*pan=*/true);
  runFrames(c, 300);
  EXPECT_NEAR(c.target.y, 1.0, 0.02);
}

TEST(OrbitCameraTest, LimitsClampWithoutBounce) {
  OrbitCamera c;
  c.wheel(-40 * 2000);  // far toward the screen: zoom in past the lower limit
  c.update();
  EXPECT_EQ(c.radius, c.lowerRadiusLimit);
  EXPECT_EQ(c.inertialRadiusOffset, 0);  // no overshoot on the following frames
  runFrames(c, 5);
  EXPECT_EQ(c.radius, c.lowerRadiusLimit);

  c.pointerMoved(0, 100000, false);
  c.update();
  EXPECT_DOUBLE_EQ(c.beta, 0.01);
  c.inertialBetaOffset = 0;
  c.pointerMoved(0, -100000, false);
  c.update();
  EXPECT_DOUBLE_EQ(c.beta, kPi - 0.01);
}

TEST(OrbitCameraTest, WheelAndKeys) {
  OrbitCamera c;
  c.wheel(40);  // one line toward the user: away
  EXPECT_DOUBLE_EQ(c.inertialRadiusOffset, -1.0 / 50);
  runFrames(c, 200);
  EXPECT_NEAR(c.radius, 5.2, 0.01);

  struct Case {
    OrbitCameraKeys keys;
    double alpha, beta, radius, panX, panY;
  };
  const Case cases[] = {
      {{.left = true}, -0.01, 0, 0, 0, 0},
      {{.right = true, .down = true}, 0.01, 0.01, 0, 0, 0},
      {{.up = true, .ctrl = true}, 0, 0, 0, 0, 0.02},
      {{.left = true, .ctrl = true}, 0, 0, 0, -0.02, 0},
      {{.up = true, .alt = true}, 0, 0, 0.04, 0, 0},
      {{.down = true, .alt = true}, 0, 0, -0.04, 0, 0},
      {{.left = true, .meta = true}, 0, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    OrbitCamera d;
    d.applyKeys(k.keys);
    EXPECT_DOUBLE_EQ(d.inertialAlphaOffset, k.alpha);
    EXPECT_DOUBLE_EQ(d.inertialBetaOffset, k.beta);
    EXPECT_DOUBLE_EQ(d.inertialRadiusOffset, k.radius);
    EXPECT_DOUBLE_EQ(d.inertialPanningX, k.panX);
    EXPECT_DOUBLE_EQ(d.inertialPanningY, k.panY);
  }
}

TEST(AutoRotationTest, FullSpeedAtOnceThenPausedByDragAndRampedBackUp) {
  OrbitCamera c;
  AutoRotation rotation;
  double now = 0;
  auto frame = [&](double dt, bool pointerDown) {
    now += dt;
    c.update();
    rotation.step(c, now, dt, pointerDown);
  };
  const double a0 = c.alpha;
  frame(0, false);
  frame(1000, false);
  EXPECT_NEAR(c.alpha, a0 - 0.3, 1e-9);  // fresh behaviour: full speed from the start

  // Zooming never pauses it.
  c.wheel(400);
  frame(16, false);
  EXPECT_DOUBLE_EQ(rotation.speedAt(now), 0.3);

  // A drag pauses it; it waits 2 s after the last moving frame, then ramps up over 2 s.
  c.inertialRadiusOffset = 0;
  frame(16, true);
  c.pointerMoved(50, 0, false);
  while (c.hasOrbitOrPanOffset()) frame(16, false);
  const double stopped = now - 16;  // the last frame that still had an offset
  EXPECT_EQ(rotation.speedAt(stopped + 1999), 0);
  EXPECT_NEAR(rotation.speedAt(stopped + 3000), 0.15, 1e-9);
  EXPECT_DOUBLE_EQ(rotation.speedAt(stopped + 4000), 0.3);
  EXPECT_DOUBLE_EQ(AutoRotation{}.speedAt(now), 0.3);  // switched off and on: full speed
}

}  // namespace
}  // namespace ombrix::engine
