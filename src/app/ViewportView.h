// The main window's content until the application frame arrives: the whole window is the 3D
// view. It owns the viewer core and the overlay controller (which follows the store's display
// settings), relays the core's reports into the store, turns the window's mouse, wheel and key
// events into camera input, loads a dropped .glb (and puts a dropped PNG or JPEG on the model),
// and draws a frame on every display refresh.
#pragma once

#include <SDL.h>

#include <memory>

#include "host/WindowView.h"
#include "state/OmbrixViewerStore.h"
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

 private:
  void dropped(const char* path);
  void key(const SDL_KeyboardEvent& key, bool down);
  void storeKey(SDL_Keycode code);

  SDL_Window* window_;
  OmbrixViewerStore& store_;
  ViewerCore core_;
  SceneOverlayController overlays_;
  bool started_ = false;
  bool gridOn_ = true;
  bool wireframeOn_ = false;
  bool clipPlaying_ = false;
  int environment_ = 0;  // the toolbar's own preset: 0 dark, 1 studio, 2 outdoor
  engine::OrbitCameraKeys keys_;
};

}  // namespace ombrix::app
