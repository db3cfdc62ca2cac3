/*
 * Turns clicks into store selection changes, and the store's selection, hover and visibility
 * settings into hidden meshes, highlights and camera framing in the core. A click only writes to
 * the store; the view follows when sync() runs, which compares the current inputs with the last
 * snapshot and calls apply() if one differs. Row ids become engine nodes through the core's
 * current outline, so without an outline nothing is hidden or highlighted.
 */
#include "viewer/SelectionController.h"

#include <algorithm>
#include <set>

namespace ombrix {

// Snapshot of the inputs sync() last acted on. Holding the outline by shared pointer keeps its
// address from being reused, so a new outline cannot compare equal to the old one. `valid` starts
// false, which makes the first sync() apply.
struct SelectionController::Seen {
  std::shared_ptr<const SceneOutline> outline;
  Ref<Selection> selection;
  bool isolate = false, hideUnselected = false;
  std::vector<std::string> hiddenRows;
  bool valid = false;
};

SelectionController::SelectionController(OmbrixViewerStore& store, ViewerCore& core,
                                         const glm::vec3& accent)
    : store_(store), core_(core), accent_(accent), seen_(std::make_unique<Seen>()) {}

SelectionController::~SelectionController() = default;

void SelectionController::click(double x, double y, bool additive) {
  // A press routed here from outside the view (the interface's idea of what is under the
  // pointer can be a frame late) is no click on it.
  const engine::gl::FrameTexture frame = core_.frameTexture();
  // The far edges are exclusive: in a frame 800 wide, x = 799.5 counts and x = 800 does not.
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
  const auto hit = core_.pick(x, y);
  if (!hit) {
    if (!store_.state().selection->selectedIds.empty()) store_.clearSelection();
    return;
  }
  if (additive) {
    store_.select(hit->nodeId, true);
  } else {
    store_.clearSelection();
    store_.select(hit->nodeId);
  }
}

// Only stores the ids; the next sync() notices the difference and applies it.
void SelectionController::setHiddenRows(std::vector<std::string> ids) {
  hiddenRows_ = std::move(ids);
}

void SelectionController::frameRow(const std::string& id) {
  const auto outline = core_.outline();
  if (!outline) return;
  const int row = outline->find(id);
  if (row < 0) return;
  core_.frameBox(outline->nodes()[static_cast<std::size_t>(row)].worldBounds);
}

std::vector<int> SelectionController::rows(const std::vector<std::string>& ids) const {
  std::vector<int> out;
  const auto outline = core_.outline();
  if (!outline) return out;
  // Ids the outline does not know are dropped; order and duplicates are kept.
  for (const std::string& id : ids)
    if (const int r = outline->find(id); r >= 0) out.push_back(r);
  return out;
}

void SelectionController::sync() {
  const StoreState& s = store_.state();
  Seen now{core_.outline(),
           s.selection,
           s.visualization->isolateSelection,
           s.visualization->hideUnselected,
           hiddenRows_,
           true};
  Seen& was = *seen_;
  if (was.valid && was.outline == now.outline && was.selection == now.selection &&
      was.isolate == now.isolate && was.hideUnselected == now.hideUnselected &&
      was.hiddenRows == now.hiddenRows)
    return;
  // Both flags must be worked out before the snapshot is overwritten, because `was` refers to that
  // same object.
  const bool isolating = now.isolate && !(was.valid && was.isolate) && now.outline;
  const bool selectionChanged =
      !was.valid || was.selection->selectedIds != now.selection->selectedIds;
  *seen_ = std::move(now);
  apply();
  // Isolating turns the camera to what stays.
  if (isolating || (seen_->isolate && selectionChanged)) {
    const auto outline = core_.outline();
    engine::Aabb box;
    for (int r : rows(s.selection->selectedIds))
      box.extend(outline->nodes()[static_cast<std::size_t>(r)].worldBounds);
    core_.frameBox(box);
  }
}

void SelectionController::apply() {
  const auto outline = core_.outline();
  if (!outline) return;
  const StoreState& s = store_.state();
  const std::vector<int> selected = outline->drawnBy(rows(s.selection->selectedIds));
  std::vector<int> hovered;
  if (s.selection->hoveredId) hovered = outline->drawnBy(rows({*s.selection->hoveredId}));

  // A hidden row's whole subtree goes: its meshes and every node's overlays (pivots, skeletons).
  std::vector<int> hidden = outline->nodesUnder(rows(hiddenRows_));
  const bool onlySelection = s.visualization->isolateSelection || s.visualization->hideUnselected;
  // When the selection draws nothing, the other meshes stay visible instead of leaving an empty
  // view.
  if (onlySelection && !selected.empty()) {
    // The binary search needs `selected` in ascending order. A mesh already under a hidden row can
    // be added a second time here.
    for (int n : core_.meshes())
      if (!std::binary_search(selected.begin(), selected.end(), n)) hidden.push_back(n);
  }
  core_.setHiddenMeshes(std::move(hidden));
  core_.setHighlights(selected, hovered, accent_);
}

}  // namespace ombrix
