#include "state/StoreState.h"

namespace ombrix {
namespace {

template <class T>
void keep(Ref<T>& next, const Ref<T>& prev) {
  if (next != prev && next && prev && *next == *prev) next = prev;
}

}  // namespace

void StoreState::keepUnchangedFrom(const StoreState& prev) {
  keep(modelInfo, prev.modelInfo);
  keep(hierarchy, prev.hierarchy);
  keep(recentFiles, prev.recentFiles);
  keep(selection, prev.selection);
  keep(cameraState, prev.cameraState);
  keep(bookmarks, prev.bookmarks);
  keep(settings, prev.settings);
  keep(animations, prev.animations);
  keep(playerState, prev.playerState);
  keep(visualization, prev.visualization);
  keep(overlaySettings, prev.overlaySettings);
  keep(environment, prev.environment);
  keep(availableHDRIs, prev.availableHDRIs);
  keep(ui, prev.ui);
}

const ViewPreset& viewPreset(std::string_view name) {
  for (const auto& p : kViewPresets)
    if (p.name == name) return p;
  return kViewPresets[6];  // "iso"
}

const EnvironmentPreset* environmentPreset(std::string_view name) {
  for (const auto& p : kEnvironmentPresets)
    if (p.preset == name) return &p;
  return nullptr;
}

std::vector<PanelConfig> defaultPanels() {
  return {
      {"inspector", true, false, 280, 200, 400},   {"animation", true, false, 120, 80, 250},
      {"visualization", false, false, {}, {}, {}}, {"environment", false, false, {}, {}, {}},
      {"analysis", false, false, {}, {}, {}},      {"tools", false, false, {}, {}, {}},
  };
}

const PanelConfig* UiLayout::panel(std::string_view id) const {
  for (const auto& p : panels)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace ombrix
