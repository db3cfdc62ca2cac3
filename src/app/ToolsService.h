// What the Tools tab's requests do in the main window: it hears "setMeasuring",
// "takeScreenshot", "startRecording" and "stopRecording" on its event bus and carries them out
// on the 3D view (measuring clicks and their overlay, offscreen captures into the download
// folder, the turntable recorder), makes the bookmarks' thumbnails and their textures, and
// adds the camera and tools commands (view presets, orthographic, the numeric keypad, M,
// Escape while measuring).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/ViewportView.h"
#include "platform/Downloads.h"
#include "platform/EventBus.h"
#include "state/OmbrixViewerStore.h"
#include "state/ToolOptions.h"
#include "ui/commands/CommandTable.h"
#include "viewer/Measurement.h"
#include "viewer/TurntableRecorder.h"

namespace ombrix::app {

class ToolsService {
 public:
  // Thumbnails are made at this size (three times the rows' 40 x 28 box).
  static constexpr int kThumbWidth = 120, kThumbHeight = 84;

  ToolsService(OmbrixViewerStore& store, ViewportView& viewport, DownloadsSaver& saver,
               ui::CommandTable& commands);
  ~ToolsService();
  ToolsService(const ToolsService&) = delete;
  ToolsService& operator=(const ToolsService&) = delete;

  EventBus& events() { return events_; }
  ToolsStatus status() const;
  // Once per interface frame, after the 3D view's frame: the recorder's next frame. True when
  // the tools' state changed since the previous frame began (the tab's controls ease to it).
  bool frame();
  // Something needs frames: a recording runs, or the tools' state changed since the last frame
  // began (a request carried out while a frame was drawn would otherwise stay unseen until the
  // next input event: "Stop Recording" on screen after the recording stopped).
  bool busy() const { return recorder_.recording() || status() != shown_; }

  // A click (not a drag) on the 3D view at render-buffer pixels: true when measuring took it.
  bool viewportClick(double x, double y);
  // The measurement's markers, line and label over the 3D view drawn from `min` to `max`
  // (ImGui pixels, the render buffer one to one).
  void drawOverlay(ImDrawList* dl, ImVec2 min, ImVec2 max) const;

  // A small PNG of the current view as a data address, for a new bookmark.
  std::optional<std::string> makeThumbnail();
  // The texture of a bookmark's thumbnail (made on first use); null without a readable one.
  ImTextureID thumbnailTexture(const CameraBookmark& bookmark);

  // The capture and recording steps, also for tests.
  void takeScreenshot(const ScreenshotOptions& options);
  void startRecording(const TurntableOptions& options);
  void stopRecording();
  void setMeasuring(bool on);
  const Measurement& measurement() const { return measure_; }

 private:
  std::string baseName() const;
  Result<void> addCommands(ui::CommandTable& commands);

  OmbrixViewerStore& store_;
  ViewportView& viewport_;
  DownloadsSaver& saver_;
  EventBus events_;
  Subscription onMeasure_, onShot_, onStart_, onStop_;
  Measurement measure_;
  TurntableRecorder recorder_;
  std::uint64_t generation_ = 0;
  ToolsStatus messages_;
  ToolsStatus shown_;  // the state the frame being drawn began with
  struct Thumb {
    unsigned texture = 0;
    std::string source;  // the data address it was made from
  };
  std::map<std::string, Thumb> thumbs_;
  double turnEndMs_ = -1;  // when the last frame() returned (steady clock), while recording
};

// A PNG as a "data:image/png;base64," address, and back (nothing for anything else).
std::string pngDataAddress(std::span<const std::uint8_t> png);
std::optional<std::vector<std::uint8_t>> pngFromDataAddress(std::string_view address);

}  // namespace ombrix::app
