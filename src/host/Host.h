// The process's host: registers the host services, builds the application context on its own
// thread, creates the windows of the window table and runs the event loop until the last window
// has closed. Returns the process's exit code: 0 after the last window closed, 101 when the
// program cannot start.
#pragma once

namespace ombrix::host {

int run();

}  // namespace ombrix::host
