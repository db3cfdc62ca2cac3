// Drives a headless viewport until the load it was given has ended, one frame per idle worker.
#pragma once

#include "app/ViewportView.h"
#include "state/OmbrixViewerStore.h"

namespace ombrix::app {

// Returns whether a model is in place when the load has ended (or 100 frames have gone).
inline bool finishLoad(ViewportView& view, const OmbrixViewerStore& store, int width, int height) {
  for (int i = 0; i < 100 && (store.state().isLoading || !store.state().modelInfo); ++i) {
    view.core().waitForIdle();
    view.render(width, height);
  }
  return static_cast<bool>(store.state().modelInfo);
}

}  // namespace ombrix::app
