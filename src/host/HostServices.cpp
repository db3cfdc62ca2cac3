/*
 * Restarts the process in place and shows message boxes through SDL, copying each string view into
 * a string because SDL needs terminated text.
 */
#include "host/HostServices.h"

#include <unistd.h>

#include <string>

#include "platform/Log.h"

namespace ombrix::host {

void ProcessControl::restart() {
  char* argv[] = {const_cast<char*>("/proc/self/exe"), nullptr};
  // execv returns only when it fails; the fresh start gets no arguments beyond its name.
  execv("/proc/self/exe", argv);
  log::error("Cannot restart the program");
}

void NativeDialogs::message(std::string_view title, std::string_view text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, std::string(title).c_str(),
                           std::string(text).c_str(), nullptr);
}

bool NativeDialogs::confirm(std::string_view title, std::string_view text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
  };
  const std::string t(title), m(text);
  const SDL_MessageBoxData box{
      SDL_MESSAGEBOX_WARNING, nullptr, t.c_str(), m.c_str(), 2, buttons, nullptr};
  int pressed = 0;
  // A box that cannot be shown counts as a refusal.
  return SDL_ShowMessageBox(&box, &pressed) == 0 && pressed == 1;
}

}  // namespace ombrix::host
