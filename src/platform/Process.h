// Starting helper programs (the link handler, file pickers, the user-folder lookup). Arguments
// go to the program as they are: no shell ever sees them, so nothing a user picks or types can
// change what runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ombrix {

struct ProcessOutput {
  int exitCode = -1;
  std::string out;  // standard output
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts argv[0] (looked up in PATH) and returns at once; false when it cannot start.
  virtual bool launch(const std::vector<std::string>& argv) = 0;
  // Runs argv[0] to its end and collects its standard output; nothing when it cannot start.
  virtual std::optional<ProcessOutput> run(const std::vector<std::string>& argv) = 0;
};

class SystemProcessLauncher final : public ProcessLauncher {
 public:
  bool launch(const std::vector<std::string>& argv) override;
  std::optional<ProcessOutput> run(const std::vector<std::string>& argv) override;
};

}  // namespace ombrix
