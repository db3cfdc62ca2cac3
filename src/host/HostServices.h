// The host services, registered in this order before any window exists: the link opener, the
// update service (configuration only), process control and native dialogs. Only the link opener
// has a caller today; nothing grants the others to the interface modules.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <string_view>

#include "host/UpdateConfig.h"
#include "platform/LinkOpener.h"
#include "platform/Process.h"

namespace ombrix::host {

class ProcessControl {
 public:
  // quit ends the event loop with the given exit code.
  explicit ProcessControl(std::function<void(int)> quit) : quit_(std::move(quit)) {}
  void exit(int code) { quit_(code); }
  // Replaces the process with a fresh start of the same executable.
  void restart();

 private:
  std::function<void(int)> quit_;
};

class NativeDialogs {
 public:
  void message(std::string_view title, std::string_view text);
  bool confirm(std::string_view title, std::string_view text);
};

struct HostServices {
  explicit HostServices(std::function<void(int)> quit)
      : linkOpener(launcher), processControl(std::move(quit)) {}

  SystemProcessLauncher launcher;
  LinkOpener linkOpener;
  UpdateConfig updateConfig = buildUpdateConfig();
  ProcessControl processControl;
  NativeDialogs dialogs;
};

}  // namespace ombrix::host
