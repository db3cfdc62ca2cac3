/*
 * Shows the outline as a tree and turns presses into expansion, visibility marks, selection or
 * camera framing. Each draw first checks for a gap in frames and for a changed outline, then
 * flattens the expanded rows into a list, scrolls to a requested row and draws the rows in view.
 * Marks are kept by node id; one on a parent hides its subtree without changing the children's
 * marks. Expansion changes only set a dirty flag, and the list is rebuilt when it is next asked
 * for.
 */
#include "ui/inspector/SceneTree.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::inspector {

using namespace ui::kit;

namespace {

// In logical pixels; kit.px scales it at each use. The clipper, the row's rectangle and the scroll
// position for a reveal all rest on this height, so they must agree.
constexpr float kRowHeight = 24;
constexpr float kToolLineHeight = 32;
constexpr double kRowColourMs = 75;

bool modifierHeld() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.KeyCtrl || io.KeySuper;
}

}  // namespace

SceneTree::SceneTree(OmbrixViewerStore& store, InspectorLinks links)
    : store_(store), links_(std::move(links)) {}

// Drops the expansion and the hover but leaves the marks, so hidden rows stay hidden when the tree
// is drawn again after a pause.
void SceneTree::restart() {
  expanded_ = {"root"};
  shownDirty_ = true;
  hovered_.reset();
}

void SceneTree::follow() {
  auto outline = links_.outline ? links_.outline() : nullptr;
  // Compares pointers, so a reloaded model with a new outline counts as new even if its contents
  // are equal. The first call passes even with a null outline, which sends the viewport an empty
  // list to start from.
  if (followed_ && outline == marksFor_) return;
  // A new model (or none): its rows share ids with the last one's, so no mark may carry over.
  followed_ = true;
  // Holding the outline also keeps its address from being reused, so a later one cannot pass for
  // it.
  marksFor_ = std::move(outline);
  marks_.clear();
  reportHidden();
}

// An id without a mark counts as visible, so only rows that were toggled need an entry.
bool SceneTree::visible(const std::string& id) const {
  auto it = marks_.find(id);
  return it == marks_.end() || it->second;
}

// Starts at the parent, so the row's own mark does not count. A negative parent or an index
// outside the list ends the walk.
bool SceneTree::ancestorHidden(const SceneOutline& outline, int row) const {
  const auto& nodes = outline.nodes();
  for (int p = nodes[static_cast<std::size_t>(row)].parent;
       p >= 0 && static_cast<std::size_t>(p) < nodes.size();
       p = nodes[static_cast<std::size_t>(p)].parent)
    if (!visible(nodes[static_cast<std::size_t>(p)].id)) return true;
  return false;
}

// Unlike ancestorHidden, this walk includes the row itself. Without the link no row counts as
// hidden by the file.
bool SceneTree::fileHidden(const SceneOutline& outline, int row) const {
  if (!links_.fileHides) return false;
  const auto& nodes = outline.nodes();
  for (int r = row; r >= 0 && static_cast<std::size_t>(r) < nodes.size();
       r = nodes[static_cast<std::size_t>(r)].parent)
    if (links_.fileHides(r)) return true;
  return false;
}

// An id the outline does not know is judged by its mark alone. The outline the marks belong to
// comes first, the last one fetched for drawing second.
bool SceneTree::shown(const std::string& id) const {
  if (!visible(id)) return false;
  const SceneOutline* outline = marksFor_ ? marksFor_.get() : outline_.get();
  const int row = outline ? outline->find(id) : -1;
  return row < 0 || (!ancestorHidden(*outline, row) && !fileHidden(*outline, row));
}

// Sends the full list each time, not a change. It names the marked rows only, not their
// descendants, and leaves out ids that were switched back to visible.
void SceneTree::reportHidden() {
  if (!links_.hiddenRows) return;
  std::vector<std::string> ids;
  for (const auto& [id, shown] : marks_)
    if (!shown) ids.push_back(id);
  // Sorted so that the same marks give the same list whatever order marks_ yields.
  std::sort(ids.begin(), ids.end());
  links_.hiddenRows(std::move(ids));
}

void SceneTree::expandAll() {
  expanded_ = {"root"};
  if (outline_)
    for (const OutlineNode& n : outline_->nodes()) expanded_.insert(n.id);
  shownDirty_ = true;
}

void SceneTree::collapseAll() {
  // Closes even the root, so only the first row stays in the list.
  expanded_.clear();
  shownDirty_ = true;
}

void SceneTree::toggleExpanded(const std::string& id) {
  // erase returns how many ids it removed; zero means the row was closed, so it is opened.
  if (!expanded_.erase(id)) expanded_.insert(id);
  shownDirty_ = true;
}

void SceneTree::toggleVisible(const std::string& id) {
  // Since C++17 the right side is evaluated first, so visible looks before marks_[id] inserts an
  // entry. The other way round, a fresh entry would be false and read as already hidden.
  marks_[id] = !visible(id);
  reportHidden();
}

void SceneTree::reveal(const std::string& id) {
  // Only noted here, because scrolling needs the tree's ImGui window and the current list; draw
  // carries it out. A second request before that replaces the first.
  pendingReveal_ = id;
}

void SceneTree::rebuild(const SceneOutline& outline) {
  shown_.clear();
  const auto& nodes = outline.nodes();
  if (nodes.empty()) return;
  // Depth first from the root, children in order, into expanded rows only.
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const int r = stack.back();
    stack.pop_back();
    shown_.push_back(r);
    const OutlineNode& n = nodes[static_cast<std::size_t>(r)];
    if (n.children.empty() || !expanded_.count(n.id)) continue;
    // Pushed in reverse because the stack pops the last one first: children 1, 2, 3 go on as 3, 2,
    // 1 and come off in order, each followed by its own expanded subtree.
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
  }
  shownFor_ = &outline;
  shownDirty_ = false;
}

// Fetches the outline on every call but rebuilds only after an expansion change or for another
// outline. The result refers to shown_ itself, so a later call may change its contents.
const std::vector<int>& SceneTree::shownRows() {
  if (links_.outline) outline_ = links_.outline();
  if (!outline_) {
    shown_.clear();
  } else if (shownDirty_ || shownFor_ != outline_.get()) {
    rebuild(*outline_);
  }
  return shown_;
}

void SceneTree::drawToolLine(std::int64_t meshCount) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 max(pos.x + width, pos.y + kit.px(kToolLineHeight));
  dl->AddRectFilled(pos, max, color::kSurface);
  dl->AddRectFilled(ImVec2(pos.x, max.y - kit.px(1)), max, color::kBorder);
  ImFont* font = kit.font(Weight::Normal, 10);
  float x = pos.x + kit.px(8);
  const float top = pos.y + kit.px((kToolLineHeight - 24) / 2);
  // Draws a button at x and moves x past it, so the order of the calls is the order on screen.
  auto smallButton = [&](const char* label, const char* hint) {
    const ImGuiID id = ImGui::GetID(label);
    const float w = std::round(measure(font, label).x + kit.px(16));
    const ImRect rect(ImVec2(x, top), ImVec2(x + w, top + kit.px(24)));
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::ItemSize(rect);
    ImGui::ItemAdd(rect, id);
    bool hovered = false, held = false;
    const bool pressed =
        ImGui::ButtonBehavior(rect, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
    if (hovered) kit.setCursor(Cursor::Hand);
    const ImU32 fill = kit.motion().tweenColor(
        subId(id, "fill"), hovered ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0),
        kit.nowMs(), duration::kTransitionMs);
    dl->AddRectFilled(rect.Min, rect.Max, fill, kit.px(radius::k4));
    textOnLine(dl, font, rect.Min.x + kit.px(8), rect.Min.y, kit.px(24), color::kTextMuted, label);
    tooltip(hint);
    x += w + kit.px(4);
    return pressed;
  };
  if (smallButton("Expand", "Expand All")) expandAll();
  if (smallButton("Collapse", "Collapse All")) collapseAll();
  const std::string count = std::to_string(meshCount) + " meshes";
  ImFont* tabular = kit.font(Weight::Medium, 10, Spacing::Normal, Face::SansTabular);
  textOnLine(dl, tabular, max.x - kit.px(8) - measure(tabular, count).x, pos.y,
             kit.px(kToolLineHeight), color::kTextMuted, count);
  // The buttons moved the cursor; going back to the start makes the Dummy reserve exactly one tool
  // line.
  ImGui::SetCursorScreenPos(pos);
  ImGui::Dummy(ImVec2(width, kit.px(kToolLineHeight)));
}

void SceneTree::drawRow(const SceneOutline& outline, int row, const std::string& rootName) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const OutlineNode& node = outline.nodes()[static_cast<std::size_t>(row)];
  const Selection& selection = *store_.state().selection;
  const bool selected = std::find(selection.selectedIds.begin(), selection.selectedIds.end(),
                                  node.id) != selection.selectedIds.end();
  const bool isExpanded = expanded_.count(node.id) > 0;
  const bool own = visible(node.id);
  // Hidden through a parent's mark, or by the file (the node's own flag or a parent's): the
  // user's own mark stays on top of the file's state and shows as the user set it.
  const bool inherited = own && (ancestorHidden(outline, row) || fileHidden(outline, row));
  const bool shown = own && !inherited;
  const bool hasChildren = !node.children.empty();

  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImRect rect(pos, ImVec2(pos.x + width, pos.y + kit.px(kRowHeight)));
  // Scoping by node id rather than list position lets a row keep its running colour tweens when
  // rows above it open or close.
  ImGui::PushID(node.id.c_str());
  const ImGuiID id = ImGui::GetID("row");

  // The expander and the eye take their presses before the row does.
  const float left = pos.x + kit.px(12 * static_cast<float>(node.depth) + 4);
  const float iconTop = pos.y + kit.px((kRowHeight - 16) / 2);
  // Each level indents by 12 px: at depth 3 the expander starts at 12 * 3 + 4 = 40 px. The 16 px
  // controls sit (24 - 16) / 2 = 4 px below the row's top.
  const ImRect expander(ImVec2(left, iconTop), ImVec2(left + kit.px(16), iconTop + kit.px(16)));
  const float eyeLeft = rect.Max.x - kit.px(8 + 16);
  const ImRect eye(ImVec2(eyeLeft, iconTop), ImVec2(eyeLeft + kit.px(16), iconTop + kit.px(16)));

  // One item for the whole row; where the press began decides which part took it (the
  // expander and the eye keep their presses from the row).
  ImGui::ItemSize(rect);
  ImGui::ItemAdd(rect, id);
  bool rowHovered = false, rowHeld = false;
  // Taken on the press: a release can come frames later on a busy machine, and the row's
  // choice must not wait for it.
  const bool pressed =
      ImGui::ButtonBehavior(rect, id, &rowHovered, &rowHeld, ImGuiButtonFlags_PressedOnClick);
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 pressAt = io.MouseClickedPos[ImGuiMouseButton_Left];
  const bool onExpander = hasChildren && expander.Contains(pressAt);
  const bool onEye = eye.Contains(pressAt);
  const bool expanderPressed = pressed && onExpander;
  const bool eyePressed = pressed && onEye;
  const bool rowPressed = pressed && !onExpander && !onEye;
  // The second press of a double click is a press too, so the double is tested before the plain
  // press below; otherwise it would select again instead of framing. The first press has already
  // selected the row.
  const bool rowDouble =
      rowHovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !onExpander && !onEye;
  const bool eyeHovered = rowHovered && eye.Contains(io.MousePos);
  if ((hasChildren && rowHovered && expander.Contains(io.MousePos)) || eyeHovered)
    kit.setCursor(Cursor::Hand);
  // The pointer is over the row (its controls included).
  const bool over = ImGui::IsWindowHovered() && rect.Contains(ImGui::GetIO().MousePos);
  // The store hears of the hover only when it moves to another row. hoverSeen_ tells draw that
  // some row was under the pointer in this frame.
  if (over) {
    hoverSeen_ = true;
    if (hovered_ != node.id) {
      hovered_ = node.id;
      store_.setHovered(node.id);
    }
  }

  const double now = kit.nowMs();
  // Hover wins over selection. The idle fill is the hover colour at zero alpha, so a hover on an
  // idle row fades by opacity alone.
  const ImU32 fill = kit.motion().tweenColor(subId(id, "fill"),
                                             over       ? color::kSurfaceHover
                                             : selected ? withAlpha(color::kAccent, 0.2f)
                                                        : withAlpha(color::kSurfaceHover, 0),
                                             now, kRowColourMs);
  dl->AddRectFilled(rect.Min, rect.Max, fill);
  if (hasChildren)
    drawIcon(dl, kit.fonts().icons(12),
             ImVec2(expander.Min.x + kit.px(2), expander.Min.y + kit.px(2)), kit.px(12),
             color::kTextMuted, kit.icon(isExpanded ? "chevron-down" : "chevron-right"));
  float x = expander.Max.x + kit.px(4);
  const KindLook look = kindLook(node.kind);
  drawIcon(dl, kit.fonts().icons(14), ImVec2(x, pos.y + kit.px((kRowHeight - 14) / 2)), kit.px(14),
           look.color, kit.icon(look.icon));
  x += kit.px(14 + 4);

  // Moves left as the child count is placed; the name is cut to what remains between x and here.
  float right = eye.Min.x - kit.px(4);
  if (hasChildren) {
    ImFont* tabular = kit.font(Weight::Normal, 10, Spacing::Normal, Face::SansTabular);
    const std::string count = std::to_string(node.children.size());
    right -= measure(tabular, count).x;
    textOnLine(dl, tabular, right, pos.y, kit.px(kRowHeight), color::kTextMuted, count);
    right -= kit.px(4);
  }
  ImFont* font = kit.font(Weight::Normal, 12);
  const std::string& name = node.kind == OutlineKind::Root ? rootName : node.name;
  const ImU32 ink = kit.motion().tweenColor(
      subId(id, "ink"), selected ? color::kAccent : color::kTextSecondary, now, kRowColourMs);
  textOnLine(dl, font, x, pos.y, kit.px(kRowHeight), ink, fitText(font, name, right - x));

  const ImU32 eyeInk = kit.motion().tweenColor(
      subId(id, "eyeInk"), eyeHovered ? color::kTextPrimary : color::kTextMuted, now, kRowColourMs);
  // Full strength when shown, half when the row's own mark hides it, a quarter when the cause is a
  // parent's mark or the file.
  drawIcon(dl, kit.fonts().icons(12), ImVec2(eye.Min.x + kit.px(2), eye.Min.y + kit.px(2)),
           kit.px(12),
           shown       ? eyeInk
           : inherited ? withAlpha(eyeInk, 0.25f)
                       : withAlpha(eyeInk, 0.5f),
           kit.icon(shown ? "eye" : "eye-off"));
  ImGui::PopID();

  // Acted on after painting. Toggling only sets the dirty flag, so the list that draw is walking
  // stays intact until the next frame.
  if (expanderPressed) {
    toggleExpanded(node.id);
  } else if (eyePressed) {
    toggleVisible(node.id);
  } else if (rowDouble) {
    if (links_.frameRow) links_.frameRow(node.id);
  } else if (rowPressed) {
    if (modifierHeld()) {
      store_.select(node.id, true);
    } else {
      store_.clearSelection();
      store_.select(node.id);
    }
  }
}

void SceneTree::draw() {
  Kit& kit = Kit::current();
  const int frame = ImGui::GetFrameCount();
  // A gap in the frame count means the tree was not drawn last frame. Drawn at frame 10, it
  // carries on at 11 but starts afresh at 15.
  if (frame != lastFrame_ + 1) restart();
  lastFrame_ = frame;
  // Must run before the rows are drawn, or a new model would appear with the last one's marks.
  follow();

  const auto& info = store_.state().modelInfo;
  const std::vector<int>& rows = shownRows();
  // A pending reveal survives this return and is served once there is a model.
  if (!info || !outline_ || outline_->nodes().empty()) {
    emptyState("layers", "No model loaded");
    return;
  }
  const SceneOutline& outline = *outline_;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  drawToolLine(info->meshCount);

  if (pendingReveal_) {
    const int target = outline.find(*pendingReveal_);
    if (target >= 0) {
      bool opened = false;
      // Opens the ancestors but not the target itself. insert reports true only for an id that was
      // not there, so a target already in the list causes no rebuild.
      for (int p = outline.nodes()[static_cast<std::size_t>(target)].parent; p >= 0;
           p = outline.nodes()[static_cast<std::size_t>(p)].parent)
        opened |= expanded_.insert(outline.nodes()[static_cast<std::size_t>(p)].id).second;
      if (opened) shownDirty_ = true;
      const std::vector<int>& now = shownRows();
      const auto at = std::find(now.begin(), now.end(), target);
      if (at != now.end()) {
        // The row's top within the content: the row at index 10 starts at 32 + 4 + 10 * 24 = 276
        // px at scale 1.
        const float y =
            kit.px(kToolLineHeight + 4) + kit.px(kRowHeight) * static_cast<float>(at - now.begin());
        const float view = ImGui::GetWindowHeight();
        // A row fully in view causes no scroll. Otherwise its top goes to the middle of the
        // window, or as near as the start of the content allows.
        if (y < ImGui::GetScrollY() || y + kit.px(kRowHeight) > ImGui::GetScrollY() + view)
          ImGui::SetScrollY(std::max(0.0f, y - view / 2));
      }
    }
    // Dropped even when the id was not found, so an old request cannot scroll the tree later.
    pendingReveal_.reset();
  }

  // Asked for again because the tool line's buttons may have changed the expansion since the first
  // call; their effect then shows in this frame.
  const std::vector<int>& list = shownRows();
  (void)rows;
  ImGui::Dummy(ImVec2(0, kit.px(4)));
  hoverSeen_ = false;
  const std::string& rootName = info->name;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(list.size()), kit.px(kRowHeight));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
      drawRow(outline, list[static_cast<std::size_t>(i)], rootName);
  clipper.End();
  ImGui::Dummy(ImVec2(0, kit.px(4)));
  ImGui::PopStyleVar();
  // No drawn row was under the pointer, so the hover is withdrawn, once rather than in every
  // frame.
  if (!hoverSeen_ && hovered_) {
    hovered_.reset();
    store_.setHovered(std::nullopt);
  }
}

}  // namespace ombrix::ui::inspector
