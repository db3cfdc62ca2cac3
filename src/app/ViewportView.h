// The main window's content until the application frame arrives: the whole window is the 3D
// view. It owns the viewer core and the controllers that join it to the store (display
// settings, animation player, camera), relays the core's reports into the store, turns the
// window's mouse, wheel and arrow keys into camera input and its other keys into commands of
// the command table, loads a dropped .glb (and puts a dropped PNG or JPEG on the model), and
// shows the 3D frame on every display refresh, drawing it anew only when the core says it
// changed.
#pragma once

#include <SDL.h>

#include <memory>

#include "app/ViewportCommands.h"
#include "host/WindowView.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "viewer/AnimationController.h"
#include "viewer/CameraController.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

class ViewportView final : public host::WindowView {
 public:
  ViewportView(SDL_Window* window, OmbrixViewerStore& store);
  ~ViewportView() override;

  void handleEvent(const SDL_Event& event) override;
  void frame(int drawableWidth, int drawableHeight) override;

  ViewerCore& core() { return core_; }
  const ui::CommandTable& commands() const { return commands_; }

 private:
  void dropped(const char* path);
  void key(const SDL_KeyboardEvent& key, bool down);

  SDL_Window* window_;
  OmbrixViewerStore& store_;
  ViewerCore core_;
  SceneOverlayController overlays_;
  AnimationController animations_;
  CameraController camera_;
  bool started_ = false;
  ViewportToggles toggles_;
  ui::CommandTable commands_;
  engine::OrbitCameraKeys keys_;
};

}  // namespace ombrix::app
