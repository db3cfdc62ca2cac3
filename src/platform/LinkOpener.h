// Opens web links and e-mail or telephone addresses with the desktop's default handler
// (xdg-open). Only "http:", "https:", "mailto:" and "tel:" addresses are opened; the address is
// handed over as one argument, never through a shell.
#pragma once

#include <string_view>

#include "platform/Process.h"
#include "platform/Result.h"

namespace ombrix {

class LinkOpener {
 public:
  explicit LinkOpener(ProcessLauncher& launcher) : launcher_(launcher) {}

  static bool isOpenable(std::string_view address);
  Result<void> open(std::string_view address);

 private:
  ProcessLauncher& launcher_;
};

}  // namespace ombrix
