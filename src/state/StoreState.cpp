/*
 * Helpers for the store's state: carrying unchanged records over from the previous state, looking
 * up presets and panels, and repairing preferences. Lookups scan small tables from the front, so
 * the first entry with a name wins. An unknown view name still gives a preset, while environment
 * and panel lookups give null, which callers must check.
 */
#include "state/StoreState.h"

#include <algorithm>
#include <iterator>

namespace ombrix {
namespace {

template <class T>
void keep(Ref<T>& next, const Ref<T>& prev) {
  // The identity test comes first, so a record already shared skips the comparison of contents. A
  // null on either side leaves next alone, so clearing a record to null stays a change.
  if (next != prev && next && prev && *next == *prev) next = prev;
}

// The row of a view preset, or the table's size for a name not in it.
constexpr std::size_t viewPresetRow(std::string_view name) {
  std::size_t row = 0;
  while (row < std::size(kViewPresets) && kViewPresets[row].name != name) ++row;
  return row;
}
// Found while compiling, so a table without "iso" fails the build and the fallback in viewPreset
// cannot index past the end.
constexpr std::size_t kIsoRow = viewPresetRow("iso");
static_assert(kIsoRow < std::size(kViewPresets), "names not in the table fall back to iso");

}  // namespace

// A Ref member not listed here gets a new identity even when set to equal content, and the
// defaulted == then reports a change.
void StoreState::keepUnchangedFrom(const StoreState& prev) {
  keep(modelInfo, prev.modelInfo);
  keep(hierarchy, prev.hierarchy);
  keep(recentFiles, prev.recentFiles);
  keep(recentFolders, prev.recentFolders);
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
  keep(preferences, prev.preferences);
}

const ViewPreset& viewPreset(std::string_view name) {
  const std::size_t row = viewPresetRow(name);
  return kViewPresets[row < std::size(kViewPresets) ? row : kIsoRow];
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

// Each field is checked on its own, so a bad scale leaves a good sample count as it is. Only exact
// matches pass: a value between two choices becomes the default, not the nearest choice.
Preferences withValidChoices(Preferences p) {
  const Preferences defaults;
  if (std::find(std::begin(kUiScaleChoices), std::end(kUiScaleChoices), p.uiScale) ==
      std::end(kUiScaleChoices))
    p.uiScale = defaults.uiScale;
  if (std::find(std::begin(kAntiAliasChoices), std::end(kAntiAliasChoices), p.antiAliasSamples) ==
      std::end(kAntiAliasChoices))
    p.antiAliasSamples = defaults.antiAliasSamples;
  return p;
}

const PanelConfig* UiLayout::panel(std::string_view id) const {
  for (const auto& p : panels)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace ombrix
