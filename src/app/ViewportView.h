// The 3D view of the main window: it owns the viewer core and the controllers that join it to
// the store (display settings, animation player, camera), relays the core's reports into the store,
// takes the pointer only inside its region and the camera keys, registers its keys as commands,
// loads file sets (model, image, time corrections) and renders the frame at its region's size.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/ViewportCommands.h"
#include "engine/gl/FrameTarget.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "viewer/AnimationController.h"
#include "viewer/CameraController.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

class ViewportView {
 public:
  ViewportView(OmbrixViewerStore& store, ui::CommandTable& commands);
  ~ViewportView();

  // Pointer events with the region's top-left corner at (originX, originY) window pixels.
  void pointerDown(Uint8 button, double x, double y, bool ctrl);
  void pointerMove(double x, double y);
  void pointerUp(Uint8 button);
  void wheel(double lines);
  void cameraKey(const SDL_KeyboardEvent& key, bool down);
  void focusLost() { core_.setFocused(false); }
  // A primary-button click (pressed and released without a drag) at render-buffer pixels;
  // returns true when it took the click (measuring), so that nothing else acts on it.
  std::function<bool(double x, double y)> clickHook;

  // Opens files as one set: the first .glb is the model, the first PNG or JPEG its texture, the
  // first .json its time corrections. A path that cannot be read shows the error banner.
  void openFileSet(const std::vector<std::filesystem::path>& files);
  // The last set again, read anew from disk.
  void reload();
  bool hasFileSet() const { return !lastSet_.empty(); }

  // Renders the frame at the region's size in drawable pixels (when it is due) and returns it;
  // a zero id while the engine cannot draw.
  engine::gl::FrameTexture render(int width, int height);
  // Whether the next render would draw something new.
  bool needsFrame() const;

  ViewerCore& core() { return core_; }
  bool ready() const { return core_.isEngineReady(); }

 private:
  OmbrixViewerStore& store_;
  ViewerCore core_;
  SceneOverlayController overlays_;
  AnimationController animations_;
  CameraController camera_;
  bool started_ = false;
  ViewportToggles toggles_;
  engine::OrbitCameraKeys keys_;
  std::vector<std::filesystem::path> lastSet_;
  int width_ = 0, height_ = 0;
  bool dirty_ = true;
  std::optional<std::pair<double, double>> press_;  // where the primary button went down
  double pointerX_ = 0, pointerY_ = 0;              // input or a load since the last frame
};

}  // namespace ombrix::app
