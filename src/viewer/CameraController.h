// CameraController: joins the store's camera state to the viewer core's live orbit camera, so
// that the panels only ever talk to the store.
//   - Store to camera: when `cameraState` changes (a preset, a bookmark, setCameraState), the
//     camera moves to its alpha, beta, radius and target (within the camera's limits).
//   - Camera to store: update(), once per frame after the core's frame, writes the camera's
//     angles, radius and target into `cameraState` when the camera has come to rest somewhere
//     else than the store says (after a drag, the wheel, keys, framing a new model, or a limit
//     that clamped a request).
// Neither direction echoes: the controller's own writes are not taken as requests, and a
// request the camera carried out is not written back. Field of view and the orthographic
// switch stay the store's own (the live camera has one fixed projection).
#pragma once

#include <optional>

#include "platform/Subscription.h"
#include "state/OmbrixViewerStore.h"
#include "viewer/ViewerCore.h"

namespace ombrix {

class CameraController {
 public:
  CameraController(OmbrixViewerStore& store, ViewerCore& core);
  CameraController(const CameraController&) = delete;
  CameraController& operator=(const CameraController&) = delete;

  void update();

 private:
  struct Pose {
    double alpha, beta, radius;
    Vec3 target;
  };
  void requested(const CameraState& state);
  std::optional<Pose> livePose() const;
  static bool same(const Pose& a, const Pose& b);

  OmbrixViewerStore& store_;
  ViewerCore& core_;
  bool writing_ = false;
  // Where the camera and the store last agreed.
  std::optional<Pose> agreed_;
  Subscription subscription_;
};

}  // namespace ombrix
