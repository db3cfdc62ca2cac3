// The View menu's entries for the file's variants and cameras follow the loaded model.
#include "app/SceneFileMenus.h"

#include <gtest/gtest.h>

namespace ombrix::app {
namespace {

// Flattens a menu to its texts, with "-" for a separator, so that one comparison checks the order,
// the count and where the separators stand.
std::vector<std::string> labels(const std::vector<ui::frame::MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(e.kind == ui::frame::MenuEntry::Kind::Separator ? "-" : e.label);
  return out;
}

// The entries are built once and then used across several changes: checked() must read the store
// at each call, not remember its state from when the menu was made. "Default" stands for index -1,
// so each variant's index is one less than its place in the menu: entries[2] stores 1.
TEST(SceneFileMenus, VariantsAreChosenThroughTheStoreAndDefaultRestoresTheFilesMaterials) {
  OmbrixViewerStore store;
  EXPECT_TRUE(variantMenuEntries(store).empty());
  ModelInfo chair{"Chair", "Chair.glb", 1, 0, 3, 1, {}, {}, {}, {}};
  store.setModelInfo(chair);
  EXPECT_TRUE(variantMenuEntries(store).empty());  // a model without variants
  chair.materialVariants = {"Mango Velvet", "Peacock Velvet"};
  store.setModelInfo(chair);
  const auto entries = variantMenuEntries(store);
  EXPECT_EQ(labels(entries),
            (std::vector<std::string>{"Default", "Mango Velvet", "Peacock Velvet"}));
  EXPECT_TRUE(entries[0].checked());
  entries[2].action();
  EXPECT_EQ(store.state().materialVariant, 1);
  EXPECT_TRUE(entries[2].checked());
  EXPECT_FALSE(entries[0].checked());
  entries[0].action();
  EXPECT_EQ(store.state().materialVariant, -1);
}

TEST(SceneFileMenus, OnlyCamerasOnNodesAreOfferedUnderTheirOwnSeparator) {
  OmbrixViewerStore store;
  ViewerCore core;  // no scene: nothing to look through, and choosing changes nothing
  ModelInfo info{"Scene", "Scene.glb", 1, 0, 3, 1, {}, {}, {}, {}};
  store.setModelInfo(info);
  // Without cameras the separator is left out as well.
  EXPECT_TRUE(fileCameraMenuEntries(store, core).empty());
  // The empty name in the middle must give no entry, while the third camera keeps its own label.
  // The separator takes place 0, so entries[1] is "Persp".
  info.cameras = {"Persp", "", "Camera 3"};
  store.setModelInfo(info);
  const auto entries = fileCameraMenuEntries(store, core);
  EXPECT_EQ(labels(entries), (std::vector<std::string>{"-", "Persp", "Camera 3"}));
  entries[1].action();
  EXPECT_FALSE(entries[1].checked());
  EXPECT_FALSE(core.usingModelCamera());
}

}  // namespace
}  // namespace ombrix::app
