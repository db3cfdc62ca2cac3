// The left inspector's side of the main window: its four tabs (scene tree, properties, model
// statistics, materials) with the links they need, the header's isolation buttons, and the
// join between the inspector and the 3D view (the selection outlined, hidden rows and isolation
// applied, clicks on the view selecting, thumbnails as textures). Lives on the interface thread
// with the window's GL context current.
#pragma once

#include <imgui.h>

#include <memory>
#include <vector>

#include "state/OmbrixViewerStore.h"
#include "ui/frame/Panels.h"
#include "ui/inspector/SceneTree.h"
#include "viewer/SelectionController.h"
#include "viewer/ViewerCore.h"

namespace ombrix::app {

class InspectorView {
 public:
  InspectorView(OmbrixViewerStore& store, ViewerCore& core);
  ~InspectorView();
  InspectorView(const InspectorView&) = delete;
  InspectorView& operator=(const InspectorView&) = delete;

  // Puts the inspector's tabs and header actions into the frame's slots.
  void fill(ui::frame::PanelContents& contents);
  // Before the 3D frame is drawn: the view follows the store and the model.
  void sync();
  // A click on the 3D view at render pixels (x, y); `additive` with Ctrl or Meta held.
  void click(double x, double y, bool additive);

 private:
  ImTextureID thumbnail(int material);

  OmbrixViewerStore& store_;
  ViewerCore& core_;
  SelectionController selection_;
  ui::inspector::InspectorLinks links_;
  std::unique_ptr<ui::inspector::SceneTree> tree_;
  // One texture per material with a thumbnail, for the outline they were made from.
  std::shared_ptr<const SceneOutline> thumbnailsFor_;
  std::vector<unsigned> thumbnails_;
};

}  // namespace ombrix::app
