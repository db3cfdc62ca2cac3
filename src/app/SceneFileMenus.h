// The View menu's entries for what the loaded file brings of its own: its material variants
// (the "Variants" submenu) and its cameras (under the presets of the "Camera" submenu).
#pragma once

#include <vector>

#include "state/OmbrixViewerStore.h"
#include "ui/frame/MenuBar.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

// "Default" (the file's own materials), then one entry per variant; the chosen one is checked.
// None without variants.
std::vector<ui::frame::MenuEntry> variantMenuEntries(OmbrixViewerStore& store);

// A separator, then one entry per camera of the file that stands on a node; choosing one looks
// through it. None without such cameras.
std::vector<ui::frame::MenuEntry> fileCameraMenuEntries(OmbrixViewerStore& store, ViewerCore& core);

}  // namespace ombrix::app
