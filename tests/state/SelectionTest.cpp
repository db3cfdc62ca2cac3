#include <gtest/gtest.h>

#include "state/OmbrixViewerStore.h"

namespace ombrix {
namespace {

using Ids = std::vector<std::string>;

TEST(SelectionTest, PlainAndAdditiveSelect) {
  OmbrixViewerStore store;
  const auto& sel = [&]() -> const Selection& { return *store.state().selection; };
  store.select("a", true);
  store.select("b", true);
  EXPECT_EQ(sel().selectedIds, (Ids{"a", "b"}));
  EXPECT_EQ(sel().lastSelectedId, "b");

  store.select("a", true);  // toggles off; the others keep their order
  EXPECT_EQ(sel().selectedIds, (Ids{"b"}));
  store.select("a", true);  // back in, now at the end
  EXPECT_EQ(sel().selectedIds, (Ids{"b", "a"}));

  store.select("c");  // a plain select leaves exactly one
  EXPECT_EQ(sel().selectedIds, (Ids{"c"}));
  store.select("c");  // and never toggles
  EXPECT_EQ(sel().selectedIds, (Ids{"c"}));
  store.select("c", true);  // the only one toggled off
  EXPECT_TRUE(sel().selectedIds.empty());
}

TEST(SelectionTest, LastSelectedIdAfterRemovals) {
  OmbrixViewerStore store;
  for (const char* id : {"a", "b", "c"}) store.select(id, true);
  store.select("b", true);  // the id second to last before the toggle: b itself
  EXPECT_EQ(store.state().selection->lastSelectedId, "b");
  store.deselect("a");  // not the last selected: stays
  EXPECT_EQ(store.state().selection->selectedIds, (Ids{"c"}));
  EXPECT_EQ(store.state().selection->lastSelectedId, "b");
  store.select("d", true);
  store.deselect("d");  // was the last selected: the first id before the change
  EXPECT_EQ(store.state().selection->lastSelectedId, "c");
  store.clearSelection();
  EXPECT_EQ(store.state().selection->lastSelectedId, std::nullopt);
}

TEST(SelectionTest, HoverFocusAndSelectionDoNotTouchEachOther) {
  OmbrixViewerStore store;
  store.setHovered("mesh_2");
  store.setFocused("mesh_3");
  store.select("root");
  store.clearSelection();
  EXPECT_EQ(store.state().selection->hoveredId, "mesh_2");
  EXPECT_EQ(store.state().selection->focusedId, "mesh_3");
  store.select("root");
  store.setHovered(std::nullopt);
  EXPECT_EQ(store.state().selection->selectedIds, (Ids{"root"}));
  EXPECT_EQ(store.state().selection->lastSelectedId, "root");
}

TEST(SelectionTest, SelectAllAndInvertFollowTheHierarchy) {
  OmbrixViewerStore store;
  int calls = 0;
  auto sub = store.subscribe([](const StoreState& s) { return s.selection; },
                             [&](const Ref<Selection>&) { ++calls; });
  store.selectAll();
  store.invertSelection();
  EXPECT_EQ(calls, 0);  // without a hierarchy nothing changes

  store.setHierarchy(makeRef(Hierarchy{{{"a", "A"}, {"b", "B"}, {"c", "C"}}}));
  store.select("root", true);
  store.select("a", true);
  store.invertSelection();  // root is not a mesh id: dropped
  EXPECT_EQ(store.state().selection->selectedIds, (Ids{"b", "c"}));
  EXPECT_EQ(store.state().selection->lastSelectedId, "c");

  store.selectAll();
  EXPECT_EQ(store.state().selection->selectedIds, (Ids{"a", "b", "c"}));
  store.invertSelection();
  EXPECT_TRUE(store.state().selection->selectedIds.empty());
  EXPECT_EQ(store.state().selection->lastSelectedId, std::nullopt);
}

}  // namespace
}  // namespace ombrix
