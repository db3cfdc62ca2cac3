#include "app/ViewportCommands.h"

#include <array>
#include <string>
#include <utility>

namespace ombrix::app {
namespace {

using ui::Key;
using ui::Shortcut;

// The view modes in the order of the keys 1 to 9, then 0.
constexpr std::pair<const char*, const char*> kViewModes[] = {
    {"shaded", "Shaded"},
    {"wireframe", "Wireframe"},
    {"albedo", "Albedo"},
    {"metallic", "Metallic"},
    {"roughness", "Roughness"},
    {"emissive", "Emissive"},
    {"ao", "AO"},
    {"normals", "Normals"},
    {"uv", "UV Checker"},
    {"vertexColors", "Vertex Colors"},
};

}  // namespace

Result<void> addViewportCommands(ui::CommandTable& table, ViewerCore& core,
                                 OmbrixViewerStore& store, ViewportToggles& toggles) {
  // Shift and Alt are not looked at (Shift+G toggles the grid as G does); Ctrl with a letter
  // belongs to the menus' commands (Ctrl+R reloads, it does not toggle anything here).
  const auto key = [](Key k) { return Shortcut{k, 0, ui::kCtrl}; };
  std::vector<ui::Command> commands = {
      {"viewport.frameModel", "Frame model", key(Key::F), {}, [&core] { core.resetCamera(); }},
      {"viewport.grid",
       "Grid",
       key(Key::G),
       {},
       [&] {
         toggles.gridOn = !toggles.gridOn;
         core.toggleGrid(toggles.gridOn);
       }},
      {"viewport.wireframe",
       "Wireframe",
       key(Key::W),
       {},
       [&] {
         toggles.wireframeOn = !toggles.wireframeOn;
         core.toggleWireframe(toggles.wireframeOn);
       }},
      {"viewport.environment",
       "Environment",
       key(Key::E),
       {},
       [&] {
         // E steps the viewport's own preset, P the store's, through the same table.
         const EnvironmentPreset& next = nextEnvironmentPreset(
             kEnvironmentPresets[static_cast<std::size_t>(toggles.environment)].preset);
         toggles.environment = static_cast<int>(&next - kEnvironmentPresets);
         core.setEnvironment(std::string(next.preset));
       }},
      {"animation.playPause",
       "Play/Pause",
       key(Key::Space),
       {},
       [&store] {
         // Through the player state, as the player bar's button: the bar shows it, and the
         // animation controller plays or pauses the selected clip.
         if (!store.state().animations->empty())
           store.setPlaying(!store.state().playerState->isPlaying);
       }},
  };
  for (std::size_t i = 0; i < std::size(kViewModes); ++i) {
    const auto [mode, label] = kViewModes[i];
    const Key digit = static_cast<Key>(static_cast<int>(Key::Digit1) + static_cast<int>(i));
    commands.push_back({std::string("view.mode.") + mode,
                        label,
                        key(i < 9 ? digit : Key::Digit0),
                        {},
                        [&store, mode] { store.setViewMode(mode); }});
  }
  commands.push_back({"view.axes", "Axes", key(Key::A), {}, [&store] { store.toggleAxes(); }});
  commands.push_back(
      {"view.bounds", "Bounds", key(Key::B), {}, [&store] { store.toggleBounds(); }});
  commands.push_back(
      {"view.skeleton", "Skeleton", key(Key::K), {}, [&store] { store.toggleSkeleton(); }});
  commands.push_back({"view.backfaceCulling", "Backface Culling", key(Key::C), {}, [&store] {
                        store.toggleBackfaceCulling();
                      }});
  commands.push_back({"environment.transparent", "Transparent", key(Key::T), {}, [&store] {
                        store.setBackgroundTransparent(
                            !store.state().environment->backgroundTransparent);
                      }});
  commands.push_back({"environment.nextPreset", "Next Environment", key(Key::P), {}, [&store] {
                        // A preset outside the table (a custom colour) starts again at dark.
                        store.setPreset(std::string(
                            nextEnvironmentPreset(store.state().environment->preset).preset));
                      }});
  for (auto& command : commands)
    if (auto added = table.add(std::move(command)); !added) return added;
  return {};
}

}  // namespace ombrix::app
