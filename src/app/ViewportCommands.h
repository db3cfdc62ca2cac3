// The main window's keys as commands of the command table: the viewport's own (frame the model,
// grid, wireframe, environment, play/pause) and, until the view and environment panels exist,
// the keys that change the store's display settings the way those panels will. The arrow keys
// stay camera navigation: they act while held, not once per press.
#pragma once

#include "platform/Result.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

// The viewport's own display states, which its keys (and later its toolbar) flip; they start at
// these values every run, whatever the store holds.
struct ViewportToggles {
  bool gridOn = true;
  bool wireframeOn = false;
  int environment = 0;  // in the environment cycle: dark, studio, outdoor
};

// Fails when a command clashes with one the table holds already.
Result<void> addViewportCommands(ui::CommandTable& table, ViewerCore& core,
                                 OmbrixViewerStore& store, ViewportToggles& toggles);

}  // namespace ombrix::app
