// The 3D view of the main window: it owns the viewer core and the controllers that join it to
// the store (display settings, animation player, camera), relays the core's reports into the
// store, takes the pointer only inside its region and the camera keys, registers its keys as
// commands, answers the application's requests ("openFile", "openFiles", "reloadModel",
// "takeScreenshot"), loads file sets (model, image, time corrections), takes drops, saves
// screenshots, renders the frame at its region's size and draws its interface over it.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/ViewportCommands.h"
#include "engine/gl/FrameTarget.h"
#include "platform/Clock.h"
#include "platform/Downloads.h"
#include "platform/EventBus.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "ui/frame/ViewportOverlays.h"
#include "viewer/AnimationController.h"
#include "viewer/CameraController.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

// What the viewport asks of the window: its file pickers.
struct ViewportPickers {
  std::function<void()> openOne;   // the welcome screen's drop zone: one model file
  std::function<void()> openMany;  // the toolbar's Open: models, images, time corrections
};

class ViewportView {
 public:
  // `saver` writes screenshots (to the download folder); `clock` (the steady clock when null)
  // times the texture's wait and the frames.
  ViewportView(OmbrixViewerStore& store, ui::CommandTable& commands, EventBus& events,
               FileSaver& saver, const Clock* clock = nullptr);
  ~ViewportView();

  void setPickers(ViewportPickers pickers) { pickers_ = std::move(pickers); }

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

  // The one routine every way of opening files ends in: it sorts the files (model, image, time
  // corrections; later ones of a kind replace earlier ones), reads the corrections, loads the
  // model and, 100 ms after it is in place, puts the image on every material. A set that loads
  // nothing says why in the error banner.
  void loadFileSet(const std::vector<std::filesystem::path>& files);
  // The last set again, read anew from disk.
  void reload();
  bool hasFileSet() const { return !lastSet_.empty(); }
  // Files dropped on the window, in one batch.
  void drop(const std::vector<std::filesystem::path>& files);
  // Files are being dragged over the window (the welcome screen shows where they go).
  void setDragOver(bool on) { dragOver_ = on; }
  // Saves the last frame as "<model>.png" in the download folder, never over an existing file,
  // and says where it went. Nothing happens before the engine is ready.
  void takeScreenshot();
  void cancelLoad();

  // Renders the frame at the region's size in drawable pixels (when it is due) and returns it;
  // a zero id while the engine cannot draw.
  engine::gl::FrameTexture render(int width, int height);
  // Draws the welcome screen, toolbar, badge, overlays and banner over the region (ImGui
  // pixels) and carries out what the user asked there.
  void drawInterface(ImVec2 min, ImVec2 max, ImTextureID logo);
  // Whether the interface must draw a frame: a new 3D picture to show, a load's progress, the
  // first frame.
  bool needsFrame() const;
  // Whether the interface shows something that moves while the 3D view draws: a playing
  // clip's time, the first frame's progress. (The camera's motion shows only in 3D frames.)
  bool moving() const { return store_.state().playerState->isPlaying || firstFramePending_; }
  // A 3D frame is wanted or on its way, and `step` draws its next share (about kFrameStepMs),
  // between the interface's frames. The share that completes the frame also makes its blurred
  // copy, so that the interface frame that shows it does no 3D work.
  bool hasStep() const;
  void step();
  // When the interface's own motion wants the next frame (kit clock, ms).
  std::optional<double> interfaceFrameMs() const { return interface_.nextFrameMs(); }

  ViewerCore& core() { return core_; }
  bool ready() const { return core_.isEngineReady(); }
  const ViewportToggles& toggles() const { return toggles_; }

 private:
  void applyPendingTexture();
  void drawStep();
  ui::frame::LoadStatus loadStatus() const;

  OmbrixViewerStore& store_;
  SteadyClock steadyClock_;
  const Clock& clock_;
  ui::CommandTable& commands_;
  FileSaver& saver_;
  ViewerCore core_;
  SceneOverlayController overlays_;
  AnimationController animations_;
  CameraController camera_;
  bool started_ = false;
  ViewportToggles toggles_;
  engine::OrbitCameraKeys keys_;
  std::vector<std::filesystem::path> lastSet_;
  int width_ = 0, height_ = 0;
  bool dirty_ = true;               // input or a load since the last frame
  bool firstFramePending_ = false;  // a model arrived and its first frame is not drawn yet
  // A model arrived in the last render: its first frame waits for the interface's next layout.
  bool arrivalHeld_ = false;
  bool pictureNew_ = false;  // a frame completed since the interface last showed one
  bool blurDue_ = false;     // the completed frame's blurred copy is still to make
  bool steppedSinceRender_ = false;
  bool dragOver_ = false;
  // The image of a set, waiting for its model: applied 100 ms after the load ends well.
  std::optional<std::filesystem::path> pendingImage_;
  std::optional<double> imageDueMs_;
  ViewportPickers pickers_;
  ui::frame::ViewportInterface interface_;
  std::vector<Subscription> requests_;
  std::optional<std::pair<double, double>> press_;  // where the primary button went down
  double pointerX_ = 0, pointerY_ = 0;
};

}  // namespace ombrix::app
