// The main window's keys as commands of the command table: the viewport's own (frame the model,
// grid, wireframe overlay, auto-rotation, environment, play/pause) and the keys
// that change the store's display settings the way the View and Env panels do. The grid, the
// wireframe overlay and the environment are the store's, so the toolbar, the keys and the panels
// always show the same state; only auto-rotation, which the store does not hold, is the
// viewport's own. The arrow keys stay camera navigation: they act while held, not once per press.
#pragma once

#include <functional>

#include "platform/Result.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

// What only the viewport holds; it starts off every run.
struct ViewportToggles {
  bool autoRotate = false;
};

// The environment the E key and the toolbar step to: dark, studio, outdoor, dark; any other
// preset (a custom colour) goes to dark.
std::string nextToolbarEnvironment(std::string_view preset);

// Fails when a command clashes with one the table holds already.
Result<void> addViewportCommands(ui::CommandTable& table, ViewerCore& core,
                                 OmbrixViewerStore& store, ViewportToggles& toggles);

}  // namespace ombrix::app
