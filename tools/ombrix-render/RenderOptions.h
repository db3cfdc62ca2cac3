// ombrix-render's command line: the table of its options and exit codes, and what a command
// line asks for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "state/OmbrixViewerStore.h"

namespace ombrix::render {

inline constexpr int kMaxSize = 16384;
inline constexpr int kMaxJobs = 64;

const cli::Program& renderProgram();

struct Options {
  std::vector<std::string> models;
  bool info = false;
  std::optional<std::string> out;     // one model's picture
  std::optional<std::string> outDir;  // a picture per model: DIR/<name>.png
  int jobs = 2;                       // models read and imported at once in a batch
  bool thumbnail = false;
  int width = 1280, height = 800;
  int frames = 1;
  bool timings = false;
  bool antiAliasing = true;
  bool programCache = true;
  bool environmentCache = true;
  std::optional<int> clip;
  double frame = 0;
  bool restPose = false;
  bool lights = true;
  std::optional<std::string> correctionsFile;
  std::optional<int> camera;
  // Store settings, applied in order through the store's actions.
  std::vector<std::function<void(OmbrixViewerStore&)>> settings;
  std::optional<std::string> environment;
};

// What the command line asks for: options to run with, or text to print and an exit code.
struct Request {
  std::optional<int> exitNow;
  std::string out, err;
  Options options;
};

Request readCommandLine(const std::vector<std::string>& args);

}  // namespace ombrix::render
