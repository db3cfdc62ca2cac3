// Ombrix Viewer: the process entry. The host runs the windows until the last one closes; the
// main window shows the application frame around the 3D view, which follows the application
// store. Files named on the command line (a model, and optionally its image and time
// corrections) open as one set once the viewer is ready.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ViewerOptions.h"
#include "engine/gl/EnvironmentCache.h"
#include "engine/gl/ShaderProgram.h"
#include "host/Host.h"
#include "state/OmbrixViewerStore.h"
#include "state/SettingsPersistence.h"

int main(int argc, char** argv) {
  // Help, the version and a command line it does not understand end here, before any window.
  const ombrix::app::Invocation invocation = ombrix::app::readCommandLine({argv + 1, argv + argc});
  if (invocation.exitNow) {
    std::fputs(invocation.out.c_str(), stdout);
    std::fputs(invocation.err.c_str(), stderr);
    return *invocation.exitNow;
  }
  const std::vector<std::filesystem::path>& files = invocation.files;
  // Built programs are kept across runs, so a second start skips compiling them.
  ombrix::engine::gl::ProgramCache::setFolder(ombrix::engine::gl::ProgramCache::userFolder());
  // So are the built-in environments' lighting maps, the slowest part of a start on a software
  // rasteriser.
  ombrix::engine::gl::EnvironmentCache::setFolder(
      ombrix::engine::gl::EnvironmentCache::userFolder());
  // The store is made once, before the first frame, with the stored settings restored; it
  // outlives the windows, so its last change is written when it goes.
  ombrix::OmbrixViewerStore store(ombrix::SettingsPersistence::openDefault());
  // An end without unwinding (the display lost) still leaves the latest settings stored.
  return ombrix::host::run(
      [&](const ombrix::host::MainWindowParts& parts) {
        return std::make_unique<ombrix::app::MainWindow>(parts, store, files);
      },
      [&store] { store.flushPersistence(); });
}
