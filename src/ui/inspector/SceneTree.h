// SceneTree: the "Tree" tab: the loaded model's node hierarchy under a root row named after
// the model, as a virtualised list (only the rows in view are laid out), with expand and
// collapse, selection (Ctrl or Meta adds and removes), hover, an eye that hides a row's subtree
// in the viewport, and double-click to frame a row. Its expanded set is its own and starts over
// (only the root expanded) whenever the tab's content is created anew, that is when the tree is
// drawn after a frame without it. Its visibility marks belong to the model: they hold while
// another tab is shown, so the eyes always tell what the viewport hides, and start over
// (everything shown) when another model arrives.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "state/OmbrixViewerStore.h"
#include "ui/inspector/InspectorLinks.h"

namespace ombrix::ui::inspector {

class SceneTree {
 public:
  SceneTree(OmbrixViewerStore& store, InspectorLinks links);
  // Draws into the current window (the tab's scrolling content).
  void draw();
  // Every frame, drawn or not: the marks start over when the model changes.
  void follow();
  // Expands the row's ancestors and scrolls it into view the next time the tree is drawn.
  void reveal(const std::string& id);

  // Toolkit-free operations the controls run, for tests.
  void expandAll();
  void collapseAll();
  void toggleExpanded(const std::string& id);
  void toggleVisible(const std::string& id);
  bool expanded(const std::string& id) const { return expanded_.count(id) > 0; }
  // The row's own mark (the eye flips it); a hidden parent leaves it as it is, so that showing
  // the parent again brings back each child as it was.
  bool visible(const std::string& id) const;
  // What the row's eye shows: its own mark and every ancestor's are "visible" and the file
  // shows the node. A row hidden only through an ancestor or by the file shows a fainter
  // crossed-out eye.
  bool shown(const std::string& id) const;
  // The rows shown now, as outline positions, top to bottom.
  const std::vector<int>& shownRows();

 private:
  void restart();
  void rebuild(const SceneOutline& outline);
  void reportHidden();
  void drawToolLine(std::int64_t meshCount);
  void drawRow(const SceneOutline& outline, int row, const std::string& rootName);
  bool ancestorHidden(const SceneOutline& outline, int row) const;
  // Whether the file hides the row's node, itself or through an ancestor.
  bool fileHidden(const SceneOutline& outline, int row) const;

  OmbrixViewerStore& store_;
  InspectorLinks links_;
  int lastFrame_ = -10;
  std::unordered_set<std::string> expanded_{"root"};
  std::unordered_map<std::string, bool> marks_;  // id -> visible; no entry: visible
  std::optional<std::string> pendingReveal_;
  // The shown rows, made again when the outline or the expanded set changes.
  std::vector<int> shown_;
  const SceneOutline* shownFor_ = nullptr;
  std::shared_ptr<const SceneOutline> outline_;
  // The model the marks were made on.
  std::shared_ptr<const SceneOutline> marksFor_;
  bool followed_ = false;
  bool shownDirty_ = true;
  std::optional<std::string> hovered_;  // the row under the pointer, as last reported
  bool hoverSeen_ = false;
};

}  // namespace ombrix::ui::inspector
