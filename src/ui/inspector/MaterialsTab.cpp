/*
 * Draws a two-column grid of material cards, with a list of the file's variants above it when
 * there are some. The cards are painted by hand and registered as ImGui items; a material's index
 * in the outline gives its place in the grid, its item id and its thumbnail. A click on a variant
 * goes to the store, while a click on a card replaces the store's selection with the rows that use
 * the material. Item spacing is zero throughout, so the heights computed here are the ones laid
 * out.
 */
#include "ui/inspector/MaterialsTab.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::inspector {

using namespace ui::kit;

namespace {

// The file's material variants above the cards: "Default" (the file's own materials) and each
// variant by name, the chosen one in the accent colour; a click chooses.
void variantList(OmbrixViewerStore& store, float width, float pad) {
  const auto& info = store.state().modelInfo;
  if (!info || info->materialVariants.empty()) return;
  Kit& kit = Kit::current();
  ImGui::Dummy(ImVec2(width, pad));
  ImGui::Indent(pad);
  sectionTitle("Variants");
  ImGui::Unindent(pad);
  ImFont* font = kit.font(Weight::Normal, 12);
  const float rowHeight = kit.px(28);
  const float rowWidth = width - 2 * pad;
  // Index -1 stands for "Default", so three variants give four rows. The same number is the ImGui
  // id and the value the store receives.
  for (int v = -1; v < static_cast<int>(info->materialVariants.size()); ++v) {
    // The conditional yields a temporary string, which the const reference keeps alive until the
    // end of the loop body.
    const std::string& label =
        v < 0 ? std::string("Default") : info->materialVariants[static_cast<std::size_t>(v)];
    // After each button ImGui returns the cursor to the line's left edge, so the padding is added
    // anew for every row.
    const ImVec2 pos(ImGui::GetCursorScreenPos().x + pad, ImGui::GetCursorScreenPos().y);
    ImGui::SetCursorScreenPos(pos);
    ImGui::PushID(v);
    const bool pressed = ImGui::InvisibleButton("##variant", ImVec2(rowWidth, rowHeight));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) kit.setCursor(Cursor::Hand);
    if (pressed) store.setMaterialVariant(v);
    // Read after the click is handled, so the row can show the new choice in the same frame.
    const bool chosen = store.state().materialVariant == v;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 max(pos.x + rowWidth, pos.y + rowHeight);
    if (hovered)
      fillRect(dl, pos, max, color::kSurfaceHover, kit.px(radius::k8));
    else if (chosen)
      fillRect(dl, pos, max, withAlpha(color::kAccent, 0.2f), kit.px(radius::k8));
    const ImU32 ink = chosen ? color::kAccent : color::kTextSecondary;
    drawIcon(dl, kit.fonts().icons(14), ImVec2(pos.x + kit.px(10), pos.y + kit.px(7)), kit.px(14),
             ink, kit.icon(chosen ? "circle-check" : "circle"));
    textOnLine(dl, font, pos.x + kit.px(32), pos.y + kit.px(6), kit.px(16), ink,
               fitText(font, label, rowWidth - kit.px(42)));
  }
}

}  // namespace

// Clears first, so the old selection is replaced; the flag then adds each row to the ones before
// it. A material that no row uses leaves the selection empty.
void selectMaterialUsers(OmbrixViewerStore& store, const SceneOutline& outline, int material) {
  store.clearSelection();
  for (int r : outline.rowsUsingMaterial(material))
    store.select(outline.nodes()[static_cast<std::size_t>(r)].id, true);
}

void materialsTab(OmbrixViewerStore& store, const InspectorLinks& links) {
  if (!store.state().modelInfo) {
    emptyState("palette", "No model loaded");
    return;
  }
  // This shared pointer holds the outline for the whole call, so the references into it stay valid
  // while the cards are drawn.
  const auto outline = links.outline ? links.outline() : nullptr;
  if (!outline || outline->materials().empty()) {
    emptyState("palette", "No materials");
    return;
  }
  Kit& kit = Kit::current();
  const auto& materials = outline->materials();
  const float pad = kit.px(12), gapPx = kit.px(8);
  const float width = ImGui::GetContentRegionAvail().x;
  // Two cards, the gap and both side pads share the width: 300 px at scale 1 gives floor((300 - 24
  // - 8) / 2) = 134 px, and a swatch of 114 px.
  const float card = std::floor((width - 2 * pad - gapPx) / 2);
  const float inner = card - kit.px(20);
  // Padding, swatch, 8, the name's line, 8, the type's line, padding.
  const float cardHeight = kit.px(10) + inner + kit.px(8 + 14 + 8 + 12 + 10);
  // Rounded up: five materials take three rows, the last with one card.
  const int rows = static_cast<int>((materials.size() + 1) / 2);
  ImFont* nameFont = kit.font(Weight::Medium, 10);
  ImFont* typeFont = kit.font(Weight::Normal, 9);

  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  variantList(store, width, pad);
  ImGui::Dummy(ImVec2(width, pad));
  ImGuiListClipper clipper;
  // This height must equal the Dummy that closes each row, gap included, or the scroll range and
  // the rows would drift apart.
  clipper.Begin(rows, cardHeight + gapPx);
  while (clipper.Step()) {
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      const ImVec2 origin = ImGui::GetCursorScreenPos();
      ImDrawList* dl = ImGui::GetWindowDrawList();
      for (int col = 0; col < 2; ++col) {
        const int i = row * 2 + col;
        if (static_cast<std::size_t>(i) >= materials.size()) break;
        const OutlineMaterial& m = materials[static_cast<std::size_t>(i)];
        const ImVec2 min(origin.x + pad + static_cast<float>(col) * (card + gapPx), origin.y);
        const ImRect rect(min, ImVec2(min.x + card, min.y + cardHeight));
        const ImGuiID id = ImGui::GetCurrentWindow()->GetID(i);
        // Registers the card for hover and clicks but takes no layout space; the Dummy after both
        // columns moves the cursor down.
        ImGui::ItemAdd(rect, id);
        bool hovered = false, held = false;
        if (ImGui::ButtonBehavior(rect, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick))
          selectMaterialUsers(store, *outline, i);
        if (hovered) kit.setCursor(Cursor::Hand);
        fillRect(dl, rect.Min, rect.Max, withAlpha(color::kBackground, 0.5f), kit.px(radius::k8));
        const ImU32 ring = kit.motion().tweenColor(subId(id, "ring"),
                                                   withAlpha(color::kAccent, hovered ? 0.5f : 0.0f),
                                                   kit.nowMs(), duration::kTransitionMs);
        strokeRect(dl, rect.Min, rect.Max, ring, kit.px(radius::k8), kit.px(1));
        const ImVec2 swMin(rect.Min.x + kit.px(10), rect.Min.y + kit.px(10));
        const ImVec2 swMax(swMin.x + inner, swMin.y + inner);
        const ImTextureID thumb = links.thumbnail ? links.thumbnail(i) : nullptr;
        drawSwatch(dl, swMin, swMax, kit.px(radius::k8), m, thumb);
        if (!thumb)
          dl->AddCircleFilled(ImVec2((swMin.x + swMax.x) / 2, (swMin.y + swMax.y) / 2), kit.px(16),
                              withAlpha(color::kWhite, 0.1f), 32);
        const std::string name = m.name.empty() ? "Material " + std::to_string(i) : m.name;
        float y = swMax.y + kit.px(8);
        const std::string shownName = fitText(nameFont, name, inner);
        textOnLine(dl, nameFont,
                   std::round((rect.Min.x + rect.Max.x - measure(nameFont, shownName).x) / 2), y,
                   kit.px(14), color::kTextPrimary, shownName);
        y += kit.px(14 + 8);
        const std::string type = fitText(typeFont, materialTypeText(m), inner);
        textOnLine(dl, typeFont,
                   std::round((rect.Min.x + rect.Max.x - measure(typeFont, type).x) / 2), y,
                   kit.px(12), color::kTextMuted, type);
      }
      ImGui::Dummy(ImVec2(width, cardHeight + gapPx));
    }
  }
  clipper.End();
  // The last row already ended with an 8 px gap, so 4 px more make up the 12 px bottom padding.
  ImGui::Dummy(ImVec2(width, pad - gapPx));
  ImGui::PopStyleVar();
}

}  // namespace ombrix::ui::inspector
