// Ombrix Viewer: the process entry. The host runs the windows until the last one closes; the
// main window shows the 3D view, which follows the application store.
#include "app/ViewportView.h"
#include "host/Host.h"
#include "state/OmbrixViewerStore.h"
#include "state/SettingsPersistence.h"

int main() {
  // The store is made once, before the first frame, with the stored settings restored; it
  // outlives the windows, so its last change is written when it goes.
  ombrix::OmbrixViewerStore store(ombrix::SettingsPersistence::openDefault());
  return ombrix::host::run([&store](SDL_Window* window, std::shared_ptr<ombrix::TaskPoster>) {
    return std::make_unique<ombrix::app::ViewportView>(window, store);
  });
}
