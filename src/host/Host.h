// The process's host: builds the application context on its own thread, creates the windows of the
// window table and runs the event loop until the last window has closed. Returns the process's exit
// code: 0 after the last window closed, 101 when the program cannot start. A stop signal
// (SIGTERM, SIGINT, SIGHUP) or the main window destroyed by another program ends the loop the
// same way; when the process must end at once instead (the display's connection lost, a loop
// that does not answer a stop signal within seconds), `save` runs first and the process exits
// with 0 without returning.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>

#include "host/WindowView.h"
#include "platform/TaskQueue.h"
#include "platform/WindowControl.h"

namespace ombrix::host {

// What the interface module of the window "main" is made with. `tasks` posts work to the
// loop's thread from any other (a dialog's answer, a worker's result); it may be kept past the
// loop's end, when its posts are refused. `control` lives as long as the module.
struct MainWindowParts {
  SDL_Window* window = nullptr;
  WindowControl* control = nullptr;
  std::shared_ptr<TaskPoster> tasks;
  double scale = 1;  // logical pixels to window pixels
};

// Makes the interface module of the window "main" once the window and its GL context exist
// (called on the event loop's thread with the context current). Without a factory, the main
// window shows the background colour.
using MainViewFactory = std::function<std::unique_ptr<WindowView>(const MainWindowParts& parts)>;

// `save` writes what must outlive the process (the settings); it may run on any thread, while the
// loop is in any state, and must not touch the windows.
int run(MainViewFactory makeMainView = {}, std::function<void()> save = {});

}  // namespace ombrix::host
