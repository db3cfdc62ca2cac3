/*
 * Draws the model's counts as a column of filled boxes and, when the file's ending calls for it, a
 * bordered note below. Everything is painted straight into the draw list while y tracks the next
 * top edge. A single Dummy at the end then reserves the whole height, so that the panel can scroll
 * over it.
 */
#include "ui/inspector/ModelStatsTab.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/NumberFormat.h"
#include "ui/kit/Widgets.h"

namespace ombrix::ui::inspector {

using namespace ui::kit;

std::optional<std::string> unitNote(const ModelInfo& info) {
  std::string ending = std::filesystem::path(info.path).extension().string();
  // Lowercased so that "PART.STL" matches too. The lambda takes unsigned char because std::tolower
  // is undefined for negative values other than EOF.
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ending != ".stl") return std::nullopt;
  return "STL files carry no unit: sizes are assumed to be in millimetres.";
}

void modelStatsTab(const OmbrixViewerStore& store) {
  const auto& info = store.state().modelInfo;
  if (!info) {
    emptyState("box", "No model loaded");
    return;
  }
  Kit& kit = Kit::current();
  // The rows own their value strings; a missing material or texture count shows as 0.
  const struct {
    const char* label;
    std::string value;
    ImU32 color;
  } rows[] = {
      {"Meshes", std::to_string(info->meshCount), palette::kBlue400Text},
      {"Vertices", formatInteger(info->totalVertices), palette::kGreen400Text},
      {"Triangles", formatInteger(info->totalTriangles), palette::kYellow400},
      {"Animations", std::to_string(info->animationCount), palette::kPurple400Text},
      {"Materials", std::to_string(info->materialCount.value_or(0)), palette::kPink400},
      {"Textures", std::to_string(info->textureCount.value_or(0)), palette::kCyan400},
  };
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float pad = kit.px(12), rowHeight = kit.px(36), gapPx = kit.px(8);
  ImFont* label = kit.font(Weight::Normal, 12);
  ImFont* value = kit.font(Weight::Semibold, 12, Spacing::Normal, Face::Mono);
  float y = start.y + pad;
  for (const auto& r : rows) {
    const ImVec2 min(start.x + pad, y), max(start.x + width - pad, y + rowHeight);
    fillRect(dl, min, max, withAlpha(color::kBackground, 0.5f), kit.px(radius::k8));
    textOnLine(dl, label, min.x + kit.px(12), y, rowHeight, color::kTextMuted, r.label);
    textOnLine(dl, value, max.x - kit.px(12) - measure(value, r.value).x, y, rowHeight, r.color,
               r.value);
    y += rowHeight + gapPx;
  }
  if (const auto note = unitNote(*info)) {
    // Wrapped to the column: the tab can be as narrow as the panel allows.
    ImFont* font = kit.font(Weight::Normal, 11);
    // Leaves out the side pads and 12 px inside each edge: 300 - 24 - 24 = 252 px at scale 1.
    // Measuring and drawing must share this wrap, or the border would not fit the text.
    const float wrap = width - 2 * pad - kit.px(24);
    const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap, note->c_str());
    const ImVec2 min(start.x + pad, y), max(start.x + width - pad, y + size.y + kit.px(16));
    strokeRect(dl, min, max, color::kBorder, kit.px(radius::k8), kit.px(1));
    dl->AddText(font, font->FontSize, ImVec2(min.x + kit.px(12), min.y + kit.px(8)),
                color::kTextSecondary, note->c_str(), nullptr, wrap);
    y = max.y + gapPx;
  }
  // The last block's trailing gap is taken back before the bottom pad. Without a note the six
  // boxes need 12 + 6 * 44 - 8 + 12 = 280 px at scale 1.
  ImGui::Dummy(ImVec2(width, y - gapPx + pad - start.y));
}

}  // namespace ombrix::ui::inspector
