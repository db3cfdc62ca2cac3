// The right panel's "Tools" tab: the measuring switch, the screenshot and turntable-video
// requests with their options, the camera bookmarks (save, apply, delete) and the full-screen
// switch. The screenshot and video controls announce requests on the event bus
// ("takeScreenshot" with ScreenshotOptions, "startRecording" with TurntableOptions,
// "stopRecording", and "setMeasuring" with a bool); whoever carries them out reports back
// through `status`.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/EventBus.h"
#include "state/OmbrixViewerStore.h"
#include "state/ToolOptions.h"

namespace ombrix::ui::right {

class ToolsTab {
 public:
  ToolsTab(OmbrixViewerStore& store, EventBus& events) : store_(store), events_(events) {}

  // The tools' state as the panel shows it; the defaults when not given.
  std::function<ToolsStatus()> status;
  // A picture of the current view for a new bookmark (an encoded image the store keeps).
  std::function<std::optional<std::string>()> makeThumbnail;
  // The texture showing a bookmark's thumbnail; null for none.
  std::function<ImTextureID(const CameraBookmark&)> thumbnailTexture;

  // Draws into the current tab content. The options start anew when the tab was not drawn in
  // the previous frame (the tab was left).
  void draw();

  const ScreenshotOptions& screenshotOptions() const { return screenshot_; }
  const TurntableOptions& videoOptions() const { return video_; }

 private:
  void drawBookmarks();

  OmbrixViewerStore& store_;
  EventBus& events_;
  ScreenshotOptions screenshot_;
  TurntableOptions video_;
  int lastFrame_ = -2;
};

}  // namespace ombrix::ui::right
