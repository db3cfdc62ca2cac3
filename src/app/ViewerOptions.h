// The viewer's command line: its table of options and exit codes, and what a command line asks
// for (run with a file set, or print something and end at once without a window).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace ombrix::app {

const cli::Program& viewerProgram();

struct Invocation {
  std::optional<int> exitNow;  // set: print `out` and `err`, end with this code
  std::string out, err;
  std::vector<std::filesystem::path> files;  // otherwise: the file set to open
};

Invocation readCommandLine(const std::vector<std::string>& args);

}  // namespace ombrix::app
