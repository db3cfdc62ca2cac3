// SelectionController: carries the inspector's choices to the viewport and the viewport's
// clicks to the store. The selection and the hovered id (store) become the outlined and tinted
// meshes; the scene tree's hidden rows and the isolation flags (`isolateSelection`,
// `hideUnselected`) become the hidden meshes; a click on the 3D view selects the node under
// the pointer. Ids are the outline's ("root", "node_N", "skin_K").
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "state/OmbrixViewerStore.h"
#include "viewer/ViewerCore.h"

namespace ombrix {

class SelectionController {
 public:
  // `accent` is the colour the selection is outlined in.
  SelectionController(OmbrixViewerStore& store, ViewerCore& core, const glm::vec3& accent);
  ~SelectionController();
  SelectionController(const SelectionController&) = delete;
  SelectionController& operator=(const SelectionController&) = delete;

  // A click on the view at (x, y) render pixels: the node under it becomes the selection (joins
  // it or leaves it with `additive`); empty space clears the selection.
  void click(double x, double y, bool additive);
  // The rows the scene tree marks hidden; their subtrees are not drawn.
  void setHiddenRows(std::vector<std::string> ids);
  // Turns the camera to the row's subtree.
  void frameRow(const std::string& id);
  // Brings the view up to date with the store and the loaded model; cheap when nothing changed.
  // Call once per frame before rendering.
  void sync();

 private:
  struct Seen;
  void apply();
  std::vector<int> rows(const std::vector<std::string>& ids) const;

  OmbrixViewerStore& store_;
  ViewerCore& core_;
  glm::vec3 accent_;
  std::vector<std::string> hiddenRows_;
  std::unique_ptr<Seen> seen_;
};

}  // namespace ombrix
