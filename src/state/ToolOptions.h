// The option records the tools panel sends with its requests "takeScreenshot" and
// "startRecording".
#pragma once

#include <cstdint>
#include <string>

namespace ombrix {

struct ScreenshotOptions {
  std::int64_t width = 1920;
  std::int64_t height = 1080;
  bool transparent = false;
  bool includeUI = false;
  bool antiAlias = true;
  std::int64_t supersample = 2;
  bool operator==(const ScreenshotOptions&) const = default;
};

struct TurntableOptions {
  std::int64_t duration = 5;  // seconds
  std::int64_t fps = 30;
  std::int64_t rotations = 1;
  std::int64_t width = 1920;
  std::int64_t height = 1080;
  std::string format = "webm";
  bool operator==(const TurntableOptions&) const = default;
};

// What the tools panel shows of the tools' work, which outlives the panel.
struct ToolsStatus {
  bool measuring = false;
  bool recording = false;
  int framesDone = 0, framesTotal = 0;
  // The last capture's or recording's outcome ("Saved Robot.png", a refusal), one per group.
  std::string screenshotMessage, videoMessage;
  bool screenshotFailed = false, videoFailed = false;
  bool operator==(const ToolsStatus&) const = default;
};

}  // namespace ombrix
