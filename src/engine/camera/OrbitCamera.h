// OrbitCamera: a camera on a sphere around a target point, moved by pointer, wheel and keys
// through inertial offsets that decay every frame. Pure maths: no window, no GPU.
// Angles are radians; the scene is left-handed with +Y up.
#pragma once

#include <glm/glm.hpp>
#include <numbers>

namespace ombrix::engine {

struct OrbitCameraKeys {
  bool left = false, right = false, up = false, down = false;
  bool ctrl = false, alt = false, meta = false;
};

class OrbitCamera {
 public:
  // Offsets whose magnitude falls below these are snapped to zero.
  static constexpr double kAngularEpsilon = 0.001;
  static constexpr double kPanEpsilon = 0.002;

  double alpha = std::numbers::pi / 4;  // azimuth
  double beta = std::numbers::pi / 3;   // polar angle from +Y
  double radius = 5;
  glm::dvec3 target{0.0};
  double fov = 0.8;  // vertical, radians
  // Orthographic projection shows at the target what the perspective one shows there, so that
  // switching keeps the framing and the wheel (the radius) still zooms.
  bool orthographic = false;
  double minZ = 0.01;
  double maxZ = 1000;

  double lowerRadiusLimit = 0.5;
  double upperRadiusLimit = 100;
  double lowerBetaLimit = 0.01;
  double upperBetaLimit = std::numbers::pi - 0.01;

  double inertia = 0.9;
  double panningInertia = 0.9;
  double wheelPrecision = 50;
  double panningSensibility = 1000;
  double angularSensibilityX = 1000;
  double angularSensibilityY = 1000;
  static constexpr double kPixelsPerWheelLine = 40;
  static constexpr double kKeyAngularSpeed = 0.01;
  static constexpr double kKeyPanningSensibility = 50;
  static constexpr double kKeyZoomingSensibility = 25;

  double inertialAlphaOffset = 0;
  double inertialBetaOffset = 0;
  double inertialRadiusOffset = 0;
  double inertialPanningX = 0;
  double inertialPanningY = 0;

  glm::dvec3 position() const;
  glm::dmat4 viewMatrix() const;
  // Depth maps to OpenGL's -1..1 clip range.
  glm::dmat4 projectionMatrix(double aspect) const;
  // Half the height the orthographic projection shows.
  double orthographicHalfHeight() const;
  // The camera's right and up axes in world space.
  glm::dvec3 rightAxis() const;
  glm::dvec3 upAxis() const;

  // Input, as pixels moved since the last event. `pan` for the right button or Ctrl+left.
  void pointerMoved(double dx, double dy, bool pan);
  // Vertical wheel delta in pixels, positive toward the user (moves the camera away).
  void wheel(double deltaPixels);
  // Held arrow keys, once per frame.
  void applyKeys(const OrbitCameraKeys& keys);

  // One frame: apply and decay the offsets, move the target by the pan, then clamp.
  void update();
  bool hasOrbitOrPanOffset() const {
    return inertialAlphaOffset != 0 || inertialBetaOffset != 0 || inertialPanningX != 0 ||
           inertialPanningY != 0;
  }

 private:
  void checkLimits();
};

// Idle turning: full speed 0.3 rad/s, paused by interaction, resumes after 2 s and spins up
// linearly over the next 2 s. Zooming never counts as interaction.
class AutoRotation {
 public:
  static constexpr double kIdleSpeed = 0.3;
  static constexpr double kIdleWaitMs = 2000;
  static constexpr double kSpinUpMs = 2000;

  // Once per frame after the camera's update. `pointerDown`: a button is held on the surface.
  void step(OrbitCamera& camera, double nowMs, double dtMs, bool pointerDown);
  double speedAt(double nowMs) const;

 private:
  bool interacted_ = false;
  double lastInteractionMs_ = 0;
};

}  // namespace ombrix::engine
