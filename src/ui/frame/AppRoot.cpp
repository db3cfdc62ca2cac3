#include "ui/frame/AppRoot.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imgui/OpaqueFill.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Tooltip.h"

namespace ombrix::ui::frame {

using namespace ui::kit;

AppRoot::AppRoot(OmbrixViewerStore& store, WindowControl& window, CommandTable& commands,
                 std::vector<Menu> menus, AppRootParts parts)
    : store_(store),
      window_(window),
      titleBar_(window),
      menuBar_(std::move(menus), commands),
      parts_(std::move(parts)),
      widths_(PanelWidths::fromStored(store.state().ui->leftPanelSize,
                                      store.state().ui->rightPanelSize)) {
  menuBar_.recentFiles = [this] {
    std::vector<RecentEntry> entries;
    for (const RecentFile& f : *store_.state().recentFiles) entries.push_back({f.name, f.path});
    return entries;
  };
}

void AppRoot::region(const char* id, const Rect& r, bool borderRight,
                     const std::function<void()>& draw) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = kit.px(ImVec2(r.x, r.y)), max = kit.px(ImVec2(r.x + r.w, r.y + r.h));
  imgui::addOpaqueRect(dl, min, max, color::kSurface);
  coverOpaque(min, max);
  const float border = kit.px(1);
  if (borderRight)
    dl->AddRectFilled(ImVec2(max.x - border, min.y), max, color::kBorder);
  else
    dl->AddRectFilled(min, ImVec2(min.x + border, max.y), color::kBorder);
  ImGui::SetCursorScreenPos(ImVec2(borderRight ? min.x : min.x + border, min.y));
  ImGui::BeginChild(id, ImVec2(max.x - min.x - border, max.y - min.y), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                        ImGuiWindowFlags_NoBackground);
  draw();
  ImGui::EndChild();
}

void AppRoot::draw(ImVec2 size) {
  Kit& kit = Kit::current();
  const StoreState& s = store_.state();
  // Held: the regions drawn below may change the layout record (the player bar's minimize).
  const Ref<UiLayout> heldUi = s.ui;
  const UiLayout& ui = *heldUi;
  const bool loaded = static_cast<bool>(s.modelInfo);
  const float bottomHeight = parts_.bottomHeight ? parts_.bottomHeight() : 0.f;

  LayoutInput in;
  in.width = size.x;
  in.height = size.y;
  in.menuBar = loaded;
  in.left = loaded && ui.leftPanelVisible;
  in.right = loaded && ui.rightPanelVisible;
  in.bottom = loaded && ui.bottomPanelVisible && bottomHeight > 0 && parts_.bottom;
  in.bottomHeight = bottomHeight;
  in.widths = widths_;
  updateKept(in, ui);
  in.keepLeft = keepLeft_;
  in.keepRight = keepRight_;
  rects_ = arrange(in);
  // Shown by the record but folded away: the panel is not drawn and its tab brings it back.
  in.left = in.left && !rects_.leftFolded;
  in.right = in.right && !rects_.rightFolded;

  // A region that goes takes its content's local state with it.
  if (!in.right) right_.reset();
  if (in.right && !right_) right_.emplace([this] { store_.toggleRightPanel(false); });

  const bool square = window_.isMaximized() || window_.isFullscreen();
  const float radius = square ? 0.f : kit.px(12);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(kit.px(size));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::Begin("##root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
  ImGui::PopStyleVar(2);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The background goes under everything, drawn last once the parts have said what they cover:
  // on a software rasteriser every full-window layer costs milliseconds.
  ImDrawListSplitter layers;
  layers.Split(dl, 2);
  layers.SetCurrentChannel(dl, 1);
  covered_.clear();

  // The viewport first: its item sits under everything else that takes the pointer.
  const Rect& vp = rects_.viewport;
  ImGui::SetCursorScreenPos(kit.px(ImVec2(vp.x, vp.y)));
  if (!vp.empty()) {
    ImGui::InvisibleButton("##viewport", kit.px(ImVec2(vp.w, vp.h)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    viewportHovered_ = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) ||
                       ImGui::IsItemActive();
    if (parts_.viewport) parts_.viewport(vp, viewportHovered_ && !menuBar_.isOpen());
  } else {
    viewportHovered_ = false;
  }
  if (in.bottom) parts_.bottom(rects_.bottom);
  if (in.left)
    region("##left", rects_.left, true, [&] {
      inspectorPanel(
          ui.inspectorTab, [this](std::string tab) { store_.setInspectorTab(std::move(tab)); },
          [this] { store_.toggleLeftPanel(false); }, parts_.panels);
    });
  if (in.right)
    region("##right", rects_.right, false, [&] { right_->draw(loaded, parts_.panels); });

  ImGui::SetCursorScreenPos(ImVec2(0, 0));
  titleBar_.draw(rects_.titleBar, parts_.logo);
  layers.SetCurrentChannel(dl, 0);
  drawBackground(dl, kit.px(size), radius);
  layers.Merge(dl);
  ImGui::End();

  // The splitters lie over the panels' edges, so they get windows of their own on top.
  auto splitter = [&](const char* id, const Rect& bar, PanelResizer& resizer, bool left) {
    const Rect zone = grabZone(bar);
    ImGui::SetNextWindowPos(kit.px(ImVec2(zone.x, zone.y)));
    ImGui::SetNextWindowSize(kit.px(ImVec2(zone.w, zone.h)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    if (auto moved = resizer.draw("##bar", bar)) {
      // Each movement is one store change.
      if (left) {
        widths_.left = PanelWidths::leftAfter(widths_.left, *moved);
        store_.setLeftPanelSize(widths_.left);
      } else {
        widths_.right = PanelWidths::rightAfter(widths_.right, *moved);
        store_.setRightPanelSize(widths_.right);
      }
    }
    ImGui::End();
  };
  if (in.left) splitter("##splitLeft", rects_.leftSplitter, leftResizer_, true);
  if (in.right) splitter("##splitRight", rects_.rightSplitter, rightResizer_, false);

  // A folded panel's tab on the view's edge, halfway down.
  const auto tabAt = [&](bool right) {
    const float x = right ? vp.x + vp.w - kUnfoldTabWidth : vp.x;
    return Rect{x, std::round(vp.y + (vp.h - kUnfoldTabHeight) / 2), kUnfoldTabWidth,
                kUnfoldTabHeight};
  };
  leftTab_ = rects_.leftFolded && !vp.empty() ? tabAt(false) : Rect{};
  rightTab_ = rects_.rightFolded && !vp.empty() ? tabAt(true) : Rect{};
  if (!leftTab_.empty() && unfoldButton("##unfoldLeft", leftTab_, false)) keepLeft_ = true;
  if (!rightTab_.empty() && unfoldButton("##unfoldRight", rightTab_, true)) keepRight_ = true;

  // The menu bar last: its open menu lies over everything.
  if (in.menuBar) {
    ImGui::SetNextWindowPos(kit.px(ImVec2(rects_.menuBar.x, rects_.menuBar.y)));
    ImGui::SetNextWindowSize(kit.px(ImVec2(rects_.menuBar.w, rects_.menuBar.h)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##menubar", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    menuBar_.draw(rects_.menuBar, s.modelInfo ? s.modelInfo->name : std::string());
    ImGui::End();
  } else if (menuBar_.isOpen()) {
    menuBar_.setOpen(-1);
  }
  if (radius > 0) clipCorners(kit.px(size), radius);
}

void AppRoot::updateKept(const LayoutInput& in, const UiLayout& ui) {
  // Shown again from the View menu: the user asked for it, narrow window or not.
  if (ui.leftPanelVisible && !leftWasVisible_) keepLeft_ = true;
  if (ui.rightPanelVisible && !rightWasVisible_) keepRight_ = true;
  leftWasVisible_ = ui.leftPanelVisible;
  rightWasVisible_ = ui.rightPanelVisible;
  if (!in.left) keepLeft_ = false;
  if (!in.right) keepRight_ = false;
  // Once the window is wide enough for a panel beside what else is kept, its wish is spent:
  // narrowing the window again folds it again.
  const bool leftSpent =
      keepLeft_ &&
      !fitSidePanels(in.width, in.left, in.right, in.widths, false, keepRight_).leftFolded;
  const bool rightSpent =
      keepRight_ &&
      !fitSidePanels(in.width, in.left, in.right, in.widths, keepLeft_, false).rightFolded;
  if (leftSpent) keepLeft_ = false;
  if (rightSpent) keepRight_ = false;
}

bool AppRoot::unfoldButton(const char* id, const Rect& tab, bool right) {
  Kit& kit = Kit::current();
  const ImVec2 min = kit.px(ImVec2(tab.x, tab.y)),
               max = kit.px(ImVec2(tab.x + tab.w, tab.y + tab.h));
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));  // the tab is 24 wide
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar(2);
  // Above the view's own overlays, which are windows too.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImGui::SetCursorScreenPos(min);
  const bool pressed = ImGui::InvisibleButton("##tab", ImVec2(max.x - min.x, max.y - min.y));
  const bool hovered = ImGui::IsItemHovered();
  const ImGuiID itemId = ImGui::GetItemID();
  kit.focusable(itemId);
  const bool activated = pressed || kit.activatedByKey(itemId);
  if (hovered) kit.setCursor(Cursor::Hand);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const double now = kit.nowMs();
  const ImU32 fill = kit.motion().tweenColor(subId(itemId, "fill"),
                                             hovered ? color::kSurfaceHover : color::kSurface, now,
                                             duration::kTransitionMs);
  const ImU32 ink = kit.motion().tweenColor(subId(itemId, "ink"),
                                            hovered ? color::kTextPrimary : color::kTextMuted, now,
                                            duration::kTransitionMs);
  // A tab fastened to the view's edge: rounded on the side that faces the view.
  const float r = kit.px(radius::k8);
  const ImDrawFlags corners = right ? ImDrawFlags_RoundCornersLeft : ImDrawFlags_RoundCornersRight;
  dl->AddRectFilled(min, max, fill, r, corners);
  dl->AddRect(ImVec2(min.x + kit.px(0.5f), min.y + kit.px(0.5f)),
              ImVec2(max.x - kit.px(0.5f), max.y - kit.px(0.5f)), color::kBorder, r, corners,
              kit.px(1));
  const float is = kit.px(16);
  drawIcon(dl, kit.fonts().icons(16),
           ImVec2(std::round((min.x + max.x - is) / 2), std::round((min.y + max.y - is) / 2)), is,
           ink, kit.icon(right ? "panel-right-open" : "panel-left-open"));
  if (kit.showsFocusRing(itemId)) focusOutline(dl, min, max, r, kit.scale());
  tooltip(right ? "Show Settings" : "Show Inspector", right ? Side::Left : Side::Right);
  ImGui::End();
  return activated;
}

void AppRoot::coverOpaque(ImVec2 min, ImVec2 max) {
  // What the part drew is clipped as the window's list is now.
  const ImDrawList* dl = ImGui::GetWindowDrawList();
  min = ImMax(min, dl->GetClipRectMin());
  max = ImMin(max, dl->GetClipRectMax());
  // Only the pixels wholly inside: those the part's edges only cross may still blend.
  const ImVec4 r(std::ceil(min.x), std::ceil(min.y), std::floor(max.x), std::floor(max.y));
  if (r.x < r.z && r.y < r.w) covered_.push_back(r);
}

void AppRoot::drawBackground(ImDrawList* dl, ImVec2 size, float radius) const {
  const auto fill = [&] { dl->AddRectFilled(ImVec2(0, 0), size, color::kBackground, radius); };
  if (covered_.empty()) {
    fill();
    return;
  }
  // The same rounded rectangle, clipped to the bands and spans no part covers, so that every
  // pixel it reaches gets the very value the whole rectangle would give it.
  std::vector<float> ys = {0, size.y};
  for (const ImVec4& r : covered_) {
    ys.push_back(std::clamp(r.y, 0.f, size.y));
    ys.push_back(std::clamp(r.w, 0.f, size.y));
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<ImVec2> spans;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const float top = ys[i], bottom = ys[i + 1];
    spans.clear();
    for (const ImVec4& r : covered_)
      if (r.y <= top && r.w >= bottom) spans.emplace_back(r.x, r.z);
    std::sort(spans.begin(), spans.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; });
    float x = 0;
    const auto open = [&](float to) {
      if (to <= x) return;
      dl->PushClipRect(ImVec2(x, top), ImVec2(to, bottom), true);
      fill();
      dl->PopClipRect();
    };
    for (const ImVec2& span : spans) {
      open(span.x);
      x = std::max(x, span.y);
    }
    open(size.x);
  }
}

void AppRoot::clipCorners(ImVec2 size, float radius) {
  // Outside the rounded corners the window stays see-through: what was drawn there is erased
  // (destination scaled by one minus the mask's alpha).
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  imgui::beginErasing(dl);
  const ImDrawListFlags flags = dl->Flags;
  dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  const float pi = std::numbers::pi_v<float>;
  struct Corner {
    ImVec2 corner, centre;
    float from;
  };
  const Corner corners[] = {{{0, 0}, {radius, radius}, pi},
                            {{size.x, 0}, {size.x - radius, radius}, 1.5f * pi},
                            {{size.x, size.y}, {size.x - radius, size.y - radius}, 0},
                            {{0, size.y}, {radius, size.y - radius}, 0.5f * pi}};
  for (const Corner& c : corners) {
    dl->PathLineTo(c.corner);
    dl->PathArcTo(c.centre, radius, c.from, c.from + 0.5f * pi, 12);
    dl->PathFillConvex(IM_COL32_WHITE);
  }
  dl->Flags = flags;
  dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace ombrix::ui::frame
