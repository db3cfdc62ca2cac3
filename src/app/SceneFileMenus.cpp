/*
 * Turns the loaded model's variants and cameras into menu entries. Each list is a snapshot of the
 * model at the call, while the check marks ask the store or the viewer core whenever they are
 * called. The entries hold references to both, which must therefore outlive them.
 */
#include "app/SceneFileMenus.h"

namespace ombrix::app {

using ui::frame::MenuEntry;

std::vector<MenuEntry> variantMenuEntries(OmbrixViewerStore& store) {
  const auto& info = store.state().modelInfo;
  if (!info || info->materialVariants.empty()) return {};
  auto entry = [&store](std::string label, int variant) {
    MenuEntry e;
    e.label = std::move(label);
    e.action = [&store, variant] { store.setMaterialVariant(variant); };
    e.checked = [&store, variant] { return store.state().materialVariant == variant; };
    return e;
  };
  // The file's own materials are variant -1, so the others keep their index: two variants give -1,
  // 0 and 1.
  std::vector<MenuEntry> out{entry("Default", -1)};
  for (std::size_t i = 0; i < info->materialVariants.size(); ++i)
    out.push_back(entry(info->materialVariants[i], static_cast<int>(i)));
  return out;
}

std::vector<MenuEntry> fileCameraMenuEntries(OmbrixViewerStore& store, ViewerCore& core) {
  const auto& info = store.state().modelInfo;
  std::vector<MenuEntry> out;
  if (!info) return out;
  for (std::size_t i = 0; i < info->cameras.size(); ++i) {
    if (info->cameras[i].empty()) continue;  // on no node: nothing to look through
    // Added only before the first usable camera, so that no separator stands alone.
    if (out.empty()) out.push_back({.kind = MenuEntry::Kind::Separator});
    // The index counts skipped cameras too: if camera 0 has no name, the first entry is camera 1.
    const int camera = static_cast<int>(i);
    MenuEntry e;
    e.label = info->cameras[i];
    e.action = [&core, camera] { core.useModelCamera(camera); };
    e.checked = [&core, camera] { return core.modelCamera() == camera; };
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace ombrix::app
