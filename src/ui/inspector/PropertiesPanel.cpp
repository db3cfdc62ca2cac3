/*
 * Draws the details of the first selected id as a header and collapsible sections, reading the
 * store but not changing it. The id is looked up in the outline; an empty selection or an id the
 * outline lacks ends the panel early, so the sections can rely on a valid row. Parts painted by
 * hand read the cursor, draw into the draw list and then reserve the same size with a Dummy, so
 * the next row starts below them. Item spacing is zero inside the sections, so their gaps are
 * explicit.
 */
#include "ui/inspector/PropertiesPanel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::inspector {

using namespace ui::kit;

namespace {

void header(std::string_view name, std::string_view subtitle) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // 8 padding, a 16 px name line over a 14 px subtitle line, 8 padding, 1 px border.
  const float height = kit.px(8 + 16 + 14 + 8 + 1);
  const ImVec2 max(pos.x + width, pos.y + height);
  dl->AddRectFilled(pos, max, color::kSurfaceElevated);
  dl->AddRectFilled(ImVec2(pos.x, max.y - kit.px(1)), max, color::kBorder);
  // Centred on the 30 px of text: (30 - 16) / 2 = 7 px below the top padding.
  drawIcon(dl, kit.fonts().icons(16), ImVec2(pos.x + kit.px(8), pos.y + kit.px(8 + 7)), kit.px(16),
           palette::kBlue400Text, kit.icon("box"));
  const float x = pos.x + kit.px(8 + 16 + 8);
  ImFont* nameFont = kit.font(Weight::Medium, 12);
  textOnLine(dl, nameFont, x, pos.y + kit.px(8), kit.px(16), color::kTextPrimary,
             fitText(nameFont, name, max.x - kit.px(8) - x));
  textOnLine(dl, kit.font(Weight::Normal, 10), x, pos.y + kit.px(8 + 16), kit.px(14),
             color::kTextMuted, subtitle);
  ImGui::Dummy(ImVec2(width, height));
}

// Paints at a moving copy of the cursor and leaves ImGui's own cursor at the top until the closing
// Dummy.
void boundingBox(const glm::vec3& size) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  // The divider with 4 px above and below, the caption, 4 px, the cells.
  pos.y += kit.px(4);
  dl->AddRectFilled(pos, ImVec2(pos.x + width, pos.y + kit.px(1)), color::kBorder);
  pos.y += kit.px(1 + 4);
  textOnLine(dl, kit.font(Weight::Normal, 10, Spacing::Wide), pos.x, pos.y, kit.px(14),
             color::kTextMuted, "BOUNDING BOX");
  pos.y += kit.px(14 + 4);
  const float gap = kit.px(4);
  const float cell = (width - 2 * gap) / 3;
  const float cellHeight = kit.px(2 + 16 + 2);
  const struct {
    const char* axis;
    ImU32 color;
    float value;
  } cells[] = {{"X", palette::kRed400Text, size.x},
               {"Y", palette::kGreen400Text, size.y},
               {"Z", palette::kBlue400Text, size.z}};
  ImFont* axisFont = kit.font(Weight::Normal, 10);
  ImFont* mono = kit.font(Weight::Normal, 12, Spacing::Normal, Face::Mono);
  for (int i = 0; i < 3; ++i) {
    // Rounded so that edges fall on whole pixels. A width of 201 px at scale 1 gives cells of
    // 64.33 px; from x = 0 the left edges are 0, 68 and 137, and each cell is drawn 64 px wide.
    const float x0 = std::round(pos.x + static_cast<float>(i) * (cell + gap));
    const ImVec2 min(x0, pos.y), max(x0 + std::round(cell), pos.y + cellHeight);
    fillRect(dl, min, max, color::kBackground, kit.px(radius::k4));
    const std::string value = formatFixed2(cells[i].value);
    // The letter, 4 px and the number are measured together, so they are centred as one group.
    const float w = measure(axisFont, cells[i].axis).x + kit.px(4) + measure(mono, value).x;
    float x = std::round((min.x + max.x - w) / 2);
    // A group wider than its cell starts left of it; the clip keeps a long number out of the
    // neighbouring cells.
    dl->PushClipRect(min, max, true);
    textOnLine(dl, axisFont, x, pos.y + kit.px(2), kit.px(16), cells[i].color, cells[i].axis);
    x += measure(axisFont, cells[i].axis).x + kit.px(4);
    textOnLine(dl, mono, x, pos.y + kit.px(2), kit.px(16), color::kTextPrimary, value);
    dl->PopClipRect();
  }
  // Reserves what was painted from the original cursor: 27 px down to the cells plus their 20 px,
  // 47 px at scale 1.
  ImGui::Dummy(ImVec2(width, kit.px(4 + 1 + 4 + 14 + 4) + cellHeight));
}

// The file's own words about a node or material. Texts only: a link is shown, never opened.
void metadataRows(const engine::Metadata& m) {
  // Pointers into m, so no text is copied; they are used only within this call.
  const std::pair<const char*, const std::string*> rows[] = {
      {"Title", &m.title}, {"Creator", &m.creator}, {"Licence", &m.license}, {"Rights", &m.rights}};
  ImGui::PushID(&m);  // a node's rows and its material's are told apart
  Kit& kit = Kit::current();
  ImFont* mono = kit.font(Weight::Normal, 12, Spacing::Normal, Face::Mono);
  ImFont* sans = kit.font(Weight::Normal, 12);
  for (const auto& [label, value] : rows) {
    if (value->empty()) continue;
    // A long value (a licence's address) is cut to the room beside its label; the tooltip has
    // the whole text.
    const float room = kit.availableWidth() - measure(sans, label).x - kit.px(12);
    // The floor of 24 px keeps the room from reaching zero or below when a label nearly fills the
    // width.
    const std::string shown = fitText(mono, *value, std::max(room, kit.px(24)));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    valueRow(label, std::string_view(shown));
    if (shown == *value) continue;
    // The row as an item of its own, for its tooltip.
    const ImVec2 end = ImGui::GetCursorScreenPos();
    // Goes back over the row just drawn, lays an invisible item of the same height there, then
    // restores the cursor so that the next row is not pushed down.
    ImGui::SetCursorScreenPos(at);
    ImGui::InvisibleButton(label, ImVec2(kit.availableWidth(), end.y - at.y));
    tooltip(*value);
    ImGui::SetCursorScreenPos(end);
  }
  ImGui::PopID();
}

// The square has three looks: the node's material, the default one for a mesh without a usable
// material, and a gradient with a palette icon for a node that has neither. The text rows follow
// only for a node with a mesh.
void materialBody(const SceneOutline& outline, const OutlineNode& node,
                  const InspectorLinks& links) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const ImVec2 max(pos.x + width, pos.y + width);
  const float r = kit.px(radius::k8);
  // An index past the end of the outline's list yields null, and the node is then treated as
  // having no material.
  const OutlineMaterial* material =
      node.material && static_cast<std::size_t>(*node.material) < outline.materials().size()
          ? &outline.materials()[static_cast<std::size_t>(*node.material)]
          : nullptr;
  if (material) {
    const ImTextureID thumb = links.thumbnail ? links.thumbnail(*node.material) : nullptr;
    drawSwatch(dl, pos, max, r, *material, thumb);
  } else if (node.mesh) {
    // glTF's default material: white.
    drawSwatch(dl, pos, max, r, OutlineMaterial{}, nullptr);
  } else {
    linearGradientRect(dl, pos, max, r, 135, withAlpha(palette::kBlue500, 0.2f),
                       withAlpha(palette::kPurple500, 0.2f));
    const float icon = kit.px(32);
    drawIcon(dl, kit.fonts().icons(32),
             ImVec2(std::round((pos.x + max.x - icon) / 2), std::round((pos.y + max.y - icon) / 2)),
             icon, color::kTextMuted, kit.icon("palette"));
  }
  strokeRect(dl, pos, max, color::kBorder, r, kit.px(1));
  ImGui::Dummy(ImVec2(width, width));
  gap(8);
  if (!node.mesh) {
    valueRow("Type", std::string_view("No material"));
    return;
  }
  const OutlineMaterial fallback;
  // The reference avoids copying the material. The fallback is a named local declared first, so it
  // outlives m.
  const OutlineMaterial& m = material ? *material : fallback;
  const std::string name =
      material ? (m.name.empty() ? "Material " + std::to_string(*node.material) : m.name)
               : std::string("Default");
  valueRow("Name", std::string_view(name));
  valueRow("Type", std::string_view(materialTypeText(m)));
  valueRow("Alpha Mode", std::string_view(alphaModeText(m)));
  valueRow("Double Sided", std::string_view(m.doubleSided ? "Yes" : "No"));
  std::string slots;
  for (std::string_view s : textureSlots(m)) slots += (slots.empty() ? "" : ", ") + std::string(s);
  valueRow("Textures", std::string_view(slots.empty() ? "None" : slots));
  if (m.metadata) metadataRows(*m.metadata);
  if (node.otherMaterials > 0) {
    const std::string more = "+ " + std::to_string(node.otherMaterials) + " more";
    ImFont* font = kit.font(Weight::Normal, 10);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    textOnLine(ImGui::GetWindowDrawList(), font, at.x, at.y + kit.px(2), kit.px(14),
               color::kTextMuted, more);
    ImGui::Dummy(ImVec2(width, kit.px(18)));
  }
}

}  // namespace

void propertiesPanel(const OmbrixViewerStore& store, const InspectorLinks& links) {
  const Selection& selection = *store.state().selection;
  if (selection.selectedIds.empty()) {
    emptyState("info", "Select an object", "Click in viewport or scene tree");
    return;
  }
  const std::string& first = selection.selectedIds.front();
  const auto outline = links.outline ? links.outline() : nullptr;
  // No outline gives -1, and a negative result from find means an unknown id, so one test handles
  // both.
  const int row = outline ? outline->find(first) : -1;
  const std::size_t count = selection.selectedIds.size();
  if (row < 0) {
    // An id the loaded model does not have (kept from another model).
    header(first, count > 1 ? std::to_string(count) + " objects selected" : "Not in this model");
    return;
  }
  // A row of 0 or more proves that the outline is set, so it is used without a further check from
  // here on.
  const OutlineNode& node = outline->nodes()[static_cast<std::size_t>(row)];
  const auto& info = store.state().modelInfo;
  const std::string name = node.kind == OutlineKind::Root && info ? info->name : node.name;
  header(name, count > 1 ? std::to_string(count) + " objects selected"
                         : std::string(outlineKindLabel(node.kind)));

  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  if (beginCollapsibleSection("Transform", "move", true)) {
    // Starts from the transform stored in the outline; the live one replaces it only when the link
    // is set and returns a value, so the rows have numbers either way.
    OutlineTransform t = node.local;
    if (links.transform)
      if (auto now = links.transform(row)) t = *now;
    const glm::vec3 euler = eulerXyzDegrees(t.rotation);
    vectorRow("Position", t.translation.x, t.translation.y, t.translation.z);
    gap(6);
    vectorRow("Rotation", euler.x, euler.y, euler.z);
    tooltip("Euler angles in degrees, XYZ order");
    gap(6);
    vectorRow("Scale", t.scale.x, t.scale.y, t.scale.z);
  }
  // Called whether the section is open or closed, so it stays outside the if.
  endSection();
  if (beginCollapsibleSection("Geometry", "maximize-2", true)) {
    const bool own = node.mesh.has_value();
    valueRow("Vertices", static_cast<std::int64_t>(own ? node.vertexCount : node.subtreeVertices));
    valueRow("Triangles",
             static_cast<std::int64_t>(own ? node.triangleCount : node.subtreeTriangles));
    // Unlike the counts above, the box comes from the same field whether or not the node has a
    // mesh of its own.
    boundingBox(node.modelBounds.size());
  }
  endSection();
  if (beginCollapsibleSection("Material", "palette", false)) materialBody(*outline, node, links);
  endSection();
  if (node.metadata) {
    if (beginCollapsibleSection("Metadata", "info", true)) metadataRows(*node.metadata);
    endSection();
  }
  // The early returns all lie before the matching push, so the style stack stays balanced.
  ImGui::PopStyleVar();
}

}  // namespace ombrix::ui::inspector
