/*
 * Draws the view modes, overlays and settings from a Visualization it only reads, and reports
 * changes through the callbacks in VisualizationActions. A click therefore shows once the caller
 * passes in a changed Visualization. viewTab walks two constant tables and hands each entry to a
 * drawing helper. The clickable parts drawn here go through control, which reserves the space and
 * gathers pointer, keyboard and preview state before anything is painted. Animated values live in
 * the kit's motion store under ids derived from the control's id, so those ids must stay the same
 * from frame to frame.
 */
#include "ui/right/ViewTab.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::right {
namespace {

using namespace ui::kit;

// One entry per button: category, id, label, icon, tooltip and badge, the last empty for none. The
// id is compared with the current view mode and passed to setViewMode. Entries of one category
// must stay together, because viewTab starts a new heading whenever the category changes.
constexpr std::array<ViewModeEntry, 10> kModes = {{
    {"Rendering", "shaded", "Shaded", "box", "Full PBR rendering", "1"},
    {"Rendering", "wireframe", "Wireframe", "grid-3x3", "Mesh edges only", "2"},
    {"Material", "albedo", "Albedo", "palette", "Base color texture", ""},
    {"Material", "metallic", "Metallic", "circle-dot", "Metallic channel", ""},
    {"Material", "roughness", "Roughness", "droplets", "Roughness channel", ""},
    {"Material", "emissive", "Emissive", "sun", "Emissive channel", ""},
    {"Material", "ao", "AO", "circle", "Ambient occlusion", ""},
    {"Debug", "normals", "Normals", "move-3d", "Surface normals visualization", ""},
    {"Debug", "uv", "UV Checker", "grid-3x3", "UV mapping debug", ""},
    {"Debug", "vertexColors", "Vertex Colors", "layers", "Vertex color data", ""},
}};

// Each entry ties a row to a flag and a callback through member pointers, so the drawing code
// needs no case per overlay. The two pointers must belong to the same overlay, or the row would
// show one and switch another.
constexpr std::array<OverlayEntry, 6> kOverlays = {{
    {"grid", "Grid", "grid-3x3", "Show ground grid", &Visualization::showGrid,
     &VisualizationActions::toggleGrid},
    {"axes", "Axes", "move-3d", "Show world axes", &Visualization::showAxes,
     &VisualizationActions::toggleAxes},
    {"bounds", "Bounds", "maximize-2", "Show bounding boxes", &Visualization::showBounds,
     &VisualizationActions::toggleBounds},
    {"skeleton", "Skeleton", "bone", "Show bone hierarchy", &Visualization::showSkeleton,
     &VisualizationActions::toggleSkeleton},
    {"normals", "Normals", "arrow-up-from-dot", "Show vertex normals", &Visualization::showNormals,
     &VisualizationActions::toggleNormals},
    {"pivots", "Pivots", "locate-fixed", "Show node origins", &Visualization::showPivots,
     &VisualizationActions::togglePivots},
}};

// A rectangle at the cursor with pointer and keyboard behaviour, as the kit's own controls have.
struct Hit {
  ImGuiID id;
  ImRect rect;
  // Visible is false when the rectangle is clipped; callers then skip painting but have already
  // acted on activated. Activated covers both a pointer press and a key.
  bool visible, hovered, held, activated;
};

Hit control(Kit& kit, std::string_view idText, ImVec2 size) {
  const ImGuiID id = ImGui::GetID(idText.data(), idText.data() + idText.size());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  Hit h{id, ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y)), false, false, false, false};
  // ItemSize moves the layout cursor on, and ItemAdd then registers the rectangle under the id and
  // tells whether it is in view. ButtonBehavior needs both done first.
  ImGui::ItemSize(h.rect);
  h.visible = ImGui::ItemAdd(h.rect, id);
  const bool pressed = ImGui::ButtonBehavior(h.rect, id, &h.hovered, &h.held);
  // A preview can force the hovered or held look, and held implies hovered. It does not touch
  // activated, so it runs no action.
  const Kit::Preview* preview = kit.takePreview(id);
  if (preview) {
    h.hovered |= preview->hovered || preview->held;
    h.held |= preview->held;
  }
  kit.setLastItem(id, preview && (preview->hovered || preview->held));
  kit.focusable(id);
  if (h.hovered) kit.setCursor(Cursor::Hand);
  // Has to follow the focusable call, which makes the control known to the kit's keyboard handling
  // under this id.
  h.activated = pressed || kit.activatedByKey(id);
  return h;
}

// Text cut to `width` pixels, with an ellipsis when it does not fit.
std::string fitted(ImFont* font, std::string_view text, float width) {
  // Text that fits is returned unchanged, so the ellipsis takes room only when something is cut.
  if (measure(font, text).x <= width) return std::string(text);
  // Shortened from the end one byte at a time, which suits the ASCII labels of kModes. When not
  // even one character fits, the ellipsis alone remains.
  std::string cut(text);
  while (!cut.empty() && measure(font, cut + "\xE2\x80\xA6").x > width) cut.pop_back();
  return cut + "\xE2\x80\xA6";
}

// Where the sheen of the active mode button sits, relative to the tab's top left; it eases
// from the previous active button to the new one.
struct SheenTarget {
  // Stored relative to the tab, so scrolling the panel does not look like a new target and start a
  // glide.
  ImRect rect;
  // Stays false when the current view mode matches no table entry, and then no sheen is drawn.
  bool found = false;
};

void modeButton(Kit& kit, const ViewModeEntry& mode, bool active, float width, ImVec2 origin,
                SheenTarget& sheen, const VisualizationActions& actions) {
  // The mode's id doubles as the control's id, so it must be unique within the tab.
  const Hit h = control(kit, mode.id, ImVec2(width, kit.px(36)));
  // Must come directly after control, which has just registered this button as the kit's last
  // item.
  tooltip(mode.description);
  if (h.activated && actions.setViewMode) actions.setViewMode(std::string(mode.id));
  // Noted before the exit for clipped buttons, so the sheen keeps its target when the active
  // button is scrolled out of view.
  if (active) {
    sheen.rect = ImRect(ImVec2(h.rect.Min.x - origin.x, h.rect.Min.y - origin.y),
                        ImVec2(h.rect.Max.x - origin.x, h.rect.Max.y - origin.y));
    sheen.found = true;
  }
  if (!h.visible) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Motion& m = kit.motion();
  const double now = kit.nowMs();
  const auto ms = duration::kTransitionMs;
  // Held takes precedence over hovered: the button grows to 1.02 under the pointer and shrinks to
  // 0.98 while pressed.
  const float scale =
      m.tween(subId(h.id, "scale"), h.held ? 0.98f : (h.hovered ? 1.02f : 1.0f), now, ms);
  // Runs from 0 to 1 as the button becomes active and drives the whole change of look: glow and
  // gradient fade in, the border fades out, and the text turns white. Halfway, at 0.5, both looks
  // are mixed.
  const float activeness = m.tween(subId(h.id, "active"), active ? 1.0f : 0.0f, now, ms);
  const ImU32 surface = m.tweenColor(subId(h.id, "fill"),
                                     h.hovered ? color::kSurfaceHover : color::kSurface, now, ms);
  const ImU32 border = m.tweenColor(subId(h.id, "border"),
                                    h.hovered ? color::kBorderHover : color::kBorder, now, ms);
  const ImU32 text = mix(color::kTextSecondary, color::kWhite, activeness);
  const float r = kit.px(radius::k12);
  // Remembers where this button's vertices begin. scaleVertices later resizes all that was added
  // since then about the centre, so what should scale must be drawn between the two.
  const int first = dl->VtxBuffer.Size;
  if (activeness > 0) {
    const Shadow glow{{{{0, 4, 12, 0, withAlpha(color::kAccent, 0.25f)}, {}}}, 1};
    drawShadow(dl, h.rect.Min, h.rect.Max, r, glow, kit.scale(), activeness);
  }
  fillRect(dl, h.rect.Min, h.rect.Max, surface, r);
  strokeRect(dl, h.rect.Min, h.rect.Max, withAlpha(border, 1 - activeness), r, kit.px(1));
  // Laid over the plain surface and not in place of it, so the surface shows through while the
  // gradient is partly transparent.
  if (activeness > 0)
    linearGradientRect(dl, h.rect.Min, h.rect.Max, r, 135, withAlpha(color::kAccent, activeness),
                       withAlpha(color::kAccentHover, activeness));

  const float cy = h.rect.GetCenter().y;
  float x = h.rect.Min.x + kit.px(12);
  const float iconSize = kit.px(16);
  drawIcon(dl, kit.fonts().icons(16), ImVec2(x, cy - iconSize / 2), iconSize, text,
           kit.icon(mode.icon));
  x += iconSize + kit.px(8);
  // The right limit of the label, which moves left when there is a badge. In a 150 px button the
  // label starts at 36 and may run to 138, so it has 102 px without one.
  float right = h.rect.Max.x - kit.px(12);
  if (!mode.badge.empty()) {
    ImFont* badgeFont = kit.font(Weight::Medium, 9);
    const float bw = measure(badgeFont, mode.badge).x + kit.px(8);
    const float bh = kit.px(14);
    const ImVec2 bmin(right - bw, cy - bh / 2), bmax(right, cy + bh / 2);
    fillRect(dl, bmin, bmax, mix(color::kBackground, withAlpha(color::kWhite, 0.2f), activeness),
             kit.px(radius::k4));
    textOnLine(dl, badgeFont, bmin.x + kit.px(4), bmin.y, bh,
               mix(color::kTextMuted, color::kWhite, activeness), mode.badge);
    // The label must end 6 px before the badge.
    right = bmin.x - kit.px(6);
  }
  ImFont* font = kit.font(Weight::Medium, 12);
  // In a very narrow button the limit can lie left of the text's start; the width is then taken as
  // zero.
  textOnLine(dl, font, x, cy - kit.px(8), kit.px(16), text,
             fitted(font, mode.label, std::max(0.0f, right - x)));
  scaleVertices(dl, first, h.rect.GetCenter(), scale);
  // Drawn after the scaling, so the focus outline keeps the button's unscaled rectangle.
  if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, r, kit.scale());
}

void overlayRow(Kit& kit, const OverlayEntry& row, bool on, const VisualizationActions& actions) {
  const float width = kit.availableWidth();
  // "normals" names a view mode too: the rows take ids of their own.
  const Hit h =
      control(kit, std::string("overlay/") + std::string(row.id), ImVec2(width, kit.px(50)));
  // The member pointer first picks the callback to test that it is set, then calls it. The nullopt
  // names no wanted state and leaves the new value to the callback.
  if (h.activated && actions.*row.action) (actions.*row.action)(std::nullopt);
  if (!h.visible) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Motion& m = kit.motion();
  const double now = kit.nowMs();
  const auto ms = duration::kTransitionMs;
  // A full-width row only shrinks while pressed; it does not grow under the pointer as the mode
  // buttons do.
  const float scale = m.tween(subId(h.id, "scale"), h.held ? 0.98f : 1.0f, now, ms);
  // Each colour eases under its own name, so a change part-way through continues from the colours
  // on screen.
  auto ease = [&](const char* what, ImU32 target) {
    return m.tweenColor(subId(h.id, what), target, now, ms);
  };
  const ImU32 fill = ease("fill", on ? withAlpha(color::kAccent, 0.10f) : color::kSurface);
  const ImU32 border = ease("border", on ? withAlpha(color::kAccent, 0.30f) : color::kBorder);
  const ImU32 text = ease("text", on ? color::kAccent : color::kTextSecondary);
  const ImU32 box = ease("box", on ? withAlpha(color::kAccent, 0.20f) : color::kSurfaceHover);
  const ImU32 dot = ease("dot", on ? color::kAccent : withAlpha(color::kTextMuted, 0.30f));
  const float r = kit.px(radius::k12);
  // Marks the start of the row's vertices for scaleVertices, as in modeButton.
  const int first = dl->VtxBuffer.Size;
  fillRect(dl, h.rect.Min, h.rect.Max, fill, r);
  strokeRect(dl, h.rect.Min, h.rect.Max, border, r, kit.px(1));
  const float cy = h.rect.GetCenter().y;
  // A 14 px icon with 6 px around it, 26 px in all; the icon's offset below uses the same 6.
  const float boxSize = kit.px(14 + 2 * 6);
  const ImVec2 bmin(h.rect.Min.x + kit.px(12), cy - boxSize / 2);
  fillRect(dl, bmin, ImVec2(bmin.x + boxSize, bmin.y + boxSize), box, kit.px(radius::k8));
  drawIcon(dl, kit.fonts().icons(14), ImVec2(bmin.x + kit.px(6), bmin.y + kit.px(6)), kit.px(14),
           text, kit.icon(row.icon));
  const float tx = bmin.x + boxSize + kit.px(12);
  // The two text lines are 16 and 14 px high, 30 together, so starting 15 above the centre centres
  // the pair.
  const float top = cy - kit.px(15);
  textOnLine(dl, kit.font(Weight::Medium, 12), tx, top, kit.px(16), text, row.label);
  textOnLine(dl, kit.font(Weight::Normal, 10), tx, top + kit.px(16), kit.px(14), color::kTextMuted,
             row.description);
  // The dot's centre lies its radius of 4 inside the 12 px padding, so its edge lines up with the
  // padding.
  dl->AddCircleFilled(ImVec2(h.rect.Max.x - kit.px(12 + 4), cy), kit.px(4), dot, 16);
  scaleVertices(dl, first, h.rect.GetCenter(), scale);
  if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, r, kit.scale());
}

// The compact drop-down of the "Grid Size" row, `width` wide at the cursor.
void gridSizeList(Kit& kit, int value, float width, const VisualizationActions& actions) {
  const Hit h = control(kit, "gridSize", ImVec2(width, kit.px(26)));
  const char* popup = "##gridSizes";
  if (h.activated) ImGui::OpenPopup(popup);
  // Asked after OpenPopup, so the box already has its open look in the frame of the click.
  const bool open = ImGui::IsPopupOpen(popup);
  auto label = [](int size) { return std::to_string(size) + " units"; };
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float r = kit.px(radius::k8);
  if (h.visible) {
    const bool focused = open || kit.focused(h.id);
    const ImU32 border =
        kit.motion().tweenColor(subId(h.id, "border"), focused ? color::kAccent : color::kBorder,
                                kit.nowMs(), duration::kTransitionMs);
    fillRect(dl, h.rect.Min, h.rect.Max, color::kBackground, r);
    strokeRect(dl, h.rect.Min, h.rect.Max, border, r, kit.px(1));
    if (focused) {
      // The outer ring is 2 px larger on each side, and its corner radius grows by the same amount
      // to keep the curves parallel.
      const float two = kit.px(2);
      strokeRect(dl, ImVec2(h.rect.Min.x - two, h.rect.Min.y - two),
                 ImVec2(h.rect.Max.x + two, h.rect.Max.y + two), withAlpha(color::kAccent, 0.3f),
                 r + two, two);
    }
    // A value the list does not offer shows as it is.
    textOnLine(dl, kit.font(Weight::Medium, 12), h.rect.Min.x + kit.px(8), h.rect.Min.y + kit.px(5),
               kit.px(16), color::kTextPrimary, label(value));
    drawIcon(dl, kit.fonts().icons(14),
             ImVec2(h.rect.Max.x - kit.px(6 + 14), h.rect.GetCenter().y - kit.px(7)), kit.px(14),
             color::kTextMuted, kit.icon("chevron-down"));
  }
  // Below the box, or above it when the window ends first.
  const float listHeight = kit.px(4 + 26 * static_cast<float>(std::size(kGridSizes)) + 4);
  // The list's height has to be known before the popup exists in order to choose a side. It is
  // worked out from the 4 px padding and the 26 px rows used below, so it must change with them;
  // five sizes would give 138 px at scale 1.
  const bool above = h.rect.Max.y + kit.px(4) + listHeight >
                     ImGui::GetMainViewport()->WorkPos.y + ImGui::GetMainViewport()->WorkSize.y;
  ImGui::SetNextWindowPos(above ? ImVec2(h.rect.Min.x, h.rect.Min.y - kit.px(4) - listHeight)
                                : ImVec2(h.rect.Max.x - width, h.rect.Max.y + kit.px(4)));
  // A height of zero lets ImGui fit the popup to its rows; only the width is fixed.
  ImGui::SetNextWindowSize(ImVec2(width, 0));
  // ImGui reads these styles when the popup window begins, so they are pushed before BeginPopup.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kit.px(ImVec2(4, 4)));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, r);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, kit.px(1));
  if (ImGui::BeginPopup(popup, ImGuiWindowFlags_NoMove)) {
    // The popup is a window of its own with its own draw list; dl would paint into the panel
    // behind it.
    ImDrawList* pdl = ImGui::GetWindowDrawList();
    for (int size : kGridSizes) {
      const std::string text = label(size);
      const Hit row = control(kit, text, ImVec2(ImGui::GetContentRegionAvail().x, kit.px(26)));
      const bool chosen = size == value;
      // The pointer's highlight wins over that of the current size, so a row never gets both
      // fills.
      if (row.hovered || chosen)
        fillRect(pdl, row.rect.Min, row.rect.Max,
                 row.hovered ? color::kSurfaceHover : color::kAccentSubtle, kit.px(radius::k6));
      textOnLine(pdl, kit.font(Weight::Medium, 12), row.rect.Min.x + kit.px(8),
                 row.rect.Min.y + kit.px(5), kit.px(16),
                 chosen ? color::kTextPrimary : color::kTextSecondary, text);
      // Picking the size already in use also calls the callback and closes the list.
      if (row.activated) {
        if (actions.setGridSize) actions.setGridSize(size);
        ImGui::CloseCurrentPopup();
      }
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) ImGui::CloseCurrentPopup();
    // Belongs inside the branch: ImGui allows EndPopup only after a BeginPopup that returned true.
    ImGui::EndPopup();
  }
  // Outside the branch, because the three styles were pushed whether or not the popup is open.
  ImGui::PopStyleVar(3);
}

// A settings row: the box, its icon and label (and sub-line); returns the right edge's
// vertical centre for the control, which the caller places.
ImVec2 settingRow(Kit& kit, float height, std::string_view icon, std::string_view label,
                  std::string_view subLine) {
  // This helper only paints: it registers no item and leaves the cursor where it was, so the
  // caller must reserve the row's area itself.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const ImVec2 max(pos.x + width, pos.y + height);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float r = kit.px(radius::k12);
  fillRect(dl, pos, max, color::kSurface, r);
  strokeRect(dl, pos, max, color::kBorder, r, kit.px(1));
  const float cy = pos.y + height / 2;
  const float x = pos.x + kit.px(12);
  drawIcon(dl, kit.fonts().icons(16), ImVec2(x, cy - kit.px(8)), kit.px(16), color::kTextMuted,
           kit.icon(icon));
  const float tx = x + kit.px(16 + 8);
  if (subLine.empty()) {
    textOnLine(dl, kit.font(Weight::Medium, 12), tx, cy - kit.px(8), kit.px(16),
               color::kTextSecondary, label);
  } else {
    textOnLine(dl, kit.font(Weight::Medium, 12), tx, cy - kit.px(15), kit.px(16),
               color::kTextSecondary, label);
    textOnLine(dl, kit.font(Weight::Normal, 10), tx, cy + kit.px(1), kit.px(14), color::kTextMuted,
               subLine);
  }
  return ImVec2(max.x - kit.px(12), cy);
}

}  // namespace

// The spans returned here and by overlayTable point to constants that live as long as the program,
// so callers may keep them.
std::span<const ViewModeEntry> viewModeTable() {
  return kModes;
}

std::span<const OverlayEntry> overlayTable() {
  return kOverlays;
}

void viewTab(const Visualization& v, const VisualizationActions& actions) {
  Kit& kit = Kit::current();
  ImGui::PushID("viewTab");
  const float pad = kit.px(12);
  ImGui::Indent(pad);
  kit.pushRightInset(pad);
  // The fixed point for the sheen's relative coordinates. modeButton subtracts it and the sheen
  // code adds it back, so both must use the same value.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  gap(12);

  SheenTarget sheen;
  const float gapX = kit.px(6);
  std::string_view category;
  int inCategory = 0;
  float columnWidth = 0;
  for (const ViewModeEntry& mode : kModes) {
    // The category starts out empty, so the first entry opens a heading too, without the gap above
    // it, and sets columnWidth before a button uses it.
    if (mode.category != category) {
      if (!category.empty()) gap(20);
      category = mode.category;
      sectionTitle(category, CaptionForm::Padded);
      gap(8);
      // Restarts each category in the left column. Rendering and Material hold seven entries
      // together; without the reset the count would be odd and the first Debug button would land
      // beside its own heading.
      inCategory = 0;
      // Rounded down to whole pixels so that the two columns and the gap never exceed the width:
      // 301 px with a gap of 6 gives 147 each.
      columnWidth = std::floor((kit.availableWidth() - gapX) / 2);
    }
    // Two columns, 6 px apart both ways.
    if (inCategory % 2 == 1)
      ImGui::SameLine(0, gapX);
    else if (inCategory > 0)
      gap(6);
    modeButton(kit, mode, v.viewMode == mode.id, columnWidth, origin, sheen, actions);
    ++inCategory;
  }

  // The sheen: a faint white layer over the active button that glides to the next one.
  if (sheen.found) {
    Motion& m = kit.motion();
    const double now = kit.nowMs();
    const ImGuiID id = ImGui::GetID("sheen");
    // Each edge eases under its own key, so the layer can move and change size at once. It is
    // drawn after all the buttons and therefore lies over them.
    auto glide = [&](const char* what, float target) {
      return m.tween(subId(id, what), target, now, 300, curve::kEaseOutExpo);
    };
    // The eased values are relative; adding this frame's origin makes the sheen follow scrolling
    // immediately.
    const ImVec2 min(origin.x + glide("x0", sheen.rect.Min.x),
                     origin.y + glide("y0", sheen.rect.Min.y));
    const ImVec2 max(origin.x + glide("x1", sheen.rect.Max.x),
                     origin.y + glide("y1", sheen.rect.Max.y));
    linearGradientRect(ImGui::GetWindowDrawList(), min, max, kit.px(radius::k12), 180,
                       withAlpha(color::kWhite, 0.10f), withAlpha(color::kWhite, 0.0f));
  }

  gap(20);
  gradientDivider();
  gap(20);
  sectionTitle("Overlays", CaptionForm::Padded);
  gap(8);
  for (const OverlayEntry& row : kOverlays) {
    // No gap before the first row. The address comparison works because the loop variable is a
    // reference into the table itself.
    if (&row != kOverlays.data()) gap(4);
    overlayRow(kit, row, v.*row.flag, actions);
  }

  gap(20);
  gradientDivider();
  gap(20);
  sectionTitle("Settings", CaptionForm::Padded);
  gap(12);
  {
    const float height = kit.px(42);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 right = settingRow(kit, height, "grid-3x3", "Grid Size", {});
    const float listWidth = kit.px(96);
    // Puts the list inside the row already painted: its right edge at the row's padding, and 13 px
    // up, half its height of 26, to centre it.
    ImGui::SetCursorScreenPos(ImVec2(right.x - listWidth, right.y - kit.px(13)));
    gridSizeList(kit, v.gridSize, listWidth, actions);
    // The control has moved the cursor from inside the row; going back and claiming the whole row
    // makes the layout continue below it.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(kit.availableWidth(), height));
  }
  gap(12);
  {
    const float height = kit.px(46);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 right =
        settingRow(kit, height, "eye", "Backface Culling", "Hide back-facing polygons");
    ImGui::SetCursorScreenPos(ImVec2(right.x - kit.px(40), right.y - kit.px(10)));
    // The switch must stay the first operand: it is drawn by being called, and with the callback
    // tested first it would vanish whenever none is set.
    if (toggleSwitch("backfaceCulling", v.backfaceCulling) && actions.toggleBackfaceCulling)
      actions.toggleBackfaceCulling(std::nullopt);
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(kit.availableWidth(), height));
  }
  gap(12);
  // Undoes the inset, the indent and the id from the top in reverse order, leaving the layout as
  // the caller had it.
  kit.popRightInset();
  ImGui::Unindent(pad);
  ImGui::PopID();
}

}  // namespace ombrix::ui::right
