#include "ui/inspector/ModelStatsTab.h"

#include <imgui.h>

#include <string>

#include "platform/NumberFormat.h"
#include "ui/kit/Widgets.h"

namespace ombrix::ui::inspector {

using namespace ui::kit;

void modelStatsTab(const OmbrixViewerStore& store) {
  const auto& info = store.state().modelInfo;
  if (!info) {
    emptyState("box", "No model loaded");
    return;
  }
  Kit& kit = Kit::current();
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
  ImGui::Dummy(ImVec2(width, y - gapPx + pad - start.y));
}

}  // namespace ombrix::ui::inspector
