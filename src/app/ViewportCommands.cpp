#include "app/ViewportCommands.h"

#include <array>
#include <functional>
#include <string>
#include <utility>

namespace ombrix::app {
namespace {

using ui::Key;
using ui::Shortcut;

// The view modes with a key (the badges of the View tab's buttons); the others, and the overlays,
// are chosen in the View tab.
constexpr std::pair<const char*, const char*> kViewModeKeys[] = {
    {"shaded", "Shaded"},
    {"wireframe", "Wireframe"},
};

}  // namespace

std::string nextToolbarEnvironment(std::string_view preset) {
  if (preset == "dark") return "studio";
  if (preset == "studio") return "outdoor";
  return "dark";
}

Result<void> addViewportCommands(ui::CommandTable& table, ViewerCore& core,
                                 OmbrixViewerStore& store, ViewportToggles& toggles) {
  // Shift and Alt are not looked at (Shift+G toggles the grid as G does); Ctrl with a letter
  // belongs to the menus' commands (Ctrl+R reloads, it does not toggle anything here).
  const auto key = [](Key k) { return Shortcut{k, 0, ui::kCtrl}; };
  std::vector<ui::Command> commands = {
      {"viewport.frameModel", "Frame model", key(Key::F), {}, [&core] { core.resetCamera(); }},
      {"viewport.grid", "Grid", key(Key::G), {}, [&store] { store.toggleGrid(); }},
      {"viewport.wireframe",
       "Wireframe",
       key(Key::W),
       {},
       [&store] { store.toggleWireframeOverlay(); }},
      {"viewport.autoRotate",
       "Auto-rotate",
       key(Key::R),
       {},
       [&core, &toggles] {
         toggles.autoRotate = !toggles.autoRotate;
         core.setAutoRotate(toggles.autoRotate);
       }},
      {"viewport.environment",
       "Environment",
       key(Key::E),
       {},
       [&store] { store.setPreset(nextToolbarEnvironment(store.state().environment->preset)); }},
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
  for (std::size_t i = 0; i < std::size(kViewModeKeys); ++i) {
    const auto [mode, label] = kViewModeKeys[i];
    const Key digit = static_cast<Key>(static_cast<int>(Key::Digit1) + static_cast<int>(i));
    commands.push_back({std::string("view.mode.") + mode, label, key(digit), {}, [&store, mode] {
                          store.setViewMode(mode);
                        }});
  }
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
