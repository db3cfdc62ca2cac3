// CameraController: joins the store's camera slice to the viewer core's live orbit camera, so
// that the panels only ever talk to the store.
//   - Store to camera: when `cameraState` changes (a preset, a bookmark, setCameraState), the
//     camera flies to its alpha, beta, radius and target in kFlightMs, eased (within the
//     camera's limits), and takes its projection; `settings` set the orbit controls.
//   - Camera to store: update(), once per frame after the core's frame, writes the camera's
//     angles, radius and target into `cameraState` when the camera has come to rest somewhere
//     else than the store says (after a drag, the wheel, keys, framing a new model, or a limit
//     that clamped a request).
// Neither direction echoes: the controller's own writes are not taken as requests, and a
// request the camera carried out is not written back. The field of view stays the store's own.
#pragma once

#include <optional>

#include "platform/Subscription.h"
#include "state/OmbrixViewerStore.h"
#include "viewer/ViewerCore.h"

namespace ombrix {

class CameraController {
 public:
  static constexpr double kFlightMs = 300;

  CameraController(OmbrixViewerStore& store, ViewerCore& core);
  CameraController(const CameraController&) = delete;
  CameraController& operator=(const CameraController&) = delete;

  // Before the core's frame: moves a flight on to where it is at `nowMs`. Pressing a button on
  // the view or moving it otherwise ends the flight where it is.
  void advance(double nowMs);
  bool flying() const { return flight_.has_value(); }
  void update();

  // The flight's progress curve: 0 at 0, 1 at 1, gentle at both ends.
  static double ease(double t);

 private:
  struct Pose {
    double alpha, beta, radius;
    Vec3 target;
  };
  struct Flight {
    Pose from, to;
    Pose exact;  // `to` as requested (its angle not brought near `from`)
    double startMs = -1;
  };
  void requested(const CameraState& state);
  std::optional<Pose> livePose() const;
  static bool same(const Pose& a, const Pose& b);
  void put(const Pose& p);

  OmbrixViewerStore& store_;
  ViewerCore& core_;
  bool writing_ = false;
  // Where the camera and the store last agreed.
  std::optional<Pose> agreed_;
  std::optional<Flight> flight_;
  bool started_ = false;  // the controls and projection reached the camera once it existed
  Subscription subscription_, settings_;
};

}  // namespace ombrix
