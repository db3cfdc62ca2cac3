// The store as a whole: one change at a time, identity-based notification, views, bundles,
// the document slice and reset.
#include <gtest/gtest.h>

#include "state/OmbrixViewerStore.h"

namespace ombrix {
namespace {

// These tests cover how the store publishes changes and what its document-wide actions clear or
// keep. A subscription pairs a selector with a listener; after an action the listener runs if the
// selected value changed. Actions put new records in place of the ones they change and leave the
// other references as they were, so comparing references shows what was touched. The later tests
// contrast a full reset, a cleared model and a failed load, which each keep a different part of
// the state.
TEST(StoreTest, SettingAValueThatIsAlreadyThereNotifiesNobody) {
  OmbrixViewerStore store;
  int loading = 0, viz = 0, layout = 0, any = 0;
  // The returned handles are kept in named variables because dropping a handle ends its
  // subscription, and the counters would then stay at zero for the wrong reason.
  auto a =
      store.subscribe([](const StoreState& s) { return s.isLoading; }, [&](bool) { ++loading; });
  auto b = store.subscribe(visualizationState, [&](const VisualizationView&) { ++viz; });
  auto c = store.subscribe(layoutState, [&](const LayoutView&) { ++layout; });
  auto d = store.subscribe([](const StoreState& s) { return s.selection; },
                           [&](const Ref<Selection>&) { ++any; });
  const auto vizBefore = store.state().visualization;

  // Each of these five calls passes the value a new store already has, such as a left panel size
  // of 300, so no listener may run.
  store.setLoading(false);
  store.setViewMode("shaded");
  store.toggleGrid(true);
  store.setLeftPanelSize(300);
  store.setHovered(std::nullopt);
  EXPECT_EQ(loading + viz + layout + any, 0);
  EXPECT_EQ(store.state().visualization, vizBefore);  // same record, not an equal copy

  store.setLoading(true);
  EXPECT_EQ(loading, 1);
  // Without an argument the grid flips, which is a real change and reaches the visualization
  // listener alone.
  store.toggleGrid();
  EXPECT_EQ(viz, 1);
  EXPECT_EQ(layout, 0);  // other views are not called
  EXPECT_EQ(any, 0);
}

TEST(StoreTest, ActionReplacesOnlyTheRecordsItChanges) {
  OmbrixViewerStore store;
  // Copying the state copies its references, so the old records stay alive and can be compared
  // with the new ones.
  const StoreState before = store.state();
  store.setHovered("mesh_1");
  const StoreState& after = store.state();
  // Only selection holds the hovered id, so it is the one reference that must differ.
  EXPECT_NE(after.selection, before.selection);
  EXPECT_EQ(after.ui, before.ui);
  EXPECT_EQ(after.environment, before.environment);
  EXPECT_EQ(after.visualization, before.visualization);
  EXPECT_EQ(after.animations, before.animations);
  EXPECT_EQ(after.bookmarks, before.bookmarks);
  EXPECT_EQ(before.selection->hoveredId, std::nullopt);  // the old record was not edited in place
}

TEST(StoreTest, ListenerGetsNewAndOldValueAndHandleEndsSubscription) {
  OmbrixViewerStore store;
  std::vector<std::pair<std::string, std::string>> seen;
  // The listener receives the new value first and the old one second; the pair is stored the other
  // way round, old then new.
  auto sub = store.subscribe(
      [](const StoreState& s) { return s.ui->inspectorTab; },
      [&](const std::string& next, const std::string& prev) { seen.emplace_back(prev, next); });
  store.setInspectorTab("stats");
  // After this the change back to the tree tab must not be recorded, which is why the size below
  // stays at 1.
  sub.reset();
  store.setInspectorTab("tree");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("tree"), std::string("stats")));
}

TEST(StoreTest, ListenerSeesTheWholeChangeAndMayCallAnotherAction) {
  OmbrixViewerStore store;
  std::vector<std::string> order;
  // This listener is subscribed before the error listener and so is expected to run ahead of it
  // when both are affected.
  auto first = store.subscribe(documentState, [&](const DocumentView& v) {
    order.push_back("doc");
    // A reader never sees half an action: the model and the loading flag changed together.
    if (std::get<0>(v)) {
      EXPECT_FALSE(std::get<2>(v));
      // This changes the document view again and so calls this same listener once more. The second
      // call sets the same text, which changes nothing, and the recursion ends there.
      store.setError("from listener");
    }
  });
  auto second =
      store.subscribe([](const StoreState& s) { return s.error; },
                      [&](const std::optional<std::string>&) { order.push_back("error"); });
  store.setLoading(true);
  store.setLoading(false);
  ModelInfo info{"Fox", "Fox.glb", 1, 3, 1728, 576, {}, {}, {}, {}};
  store.setModelInfo(info);
  EXPECT_EQ(store.state().error, "from listener");
  // The two loading changes give two entries, the model gives the third, and the nested error
  // gives the fourth "doc" followed by a single "error".
  EXPECT_EQ(order, (std::vector<std::string>{"doc", "doc", "doc", "doc", "error"}));
}

// Paths are listed in the order they are added, while the expected list is newest first.
struct RecentCase {
  const char* what;
  std::vector<std::string> addPaths;
  std::vector<std::string> expected;
};

TEST(StoreTest, RecentFilesMoveToFrontAreCappedAndCaseSensitive) {
  const RecentCase cases[] = {
      {"new entries go in front", {"a", "b", "c"}, {"c", "b", "a"}},
      {"a listed path moves to the front", {"a", "b", "c", "a"}, {"a", "c", "b"}},
      {"paths differing in case are two entries", {"x.glb", "X.glb"}, {"X.glb", "x.glb"}},
      {"an eleventh path drops the oldest",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
       {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
  };
  for (const auto& c : cases) {
    // A new store per case keeps the entries of one case from counting towards the cap of ten in
    // the next.
    OmbrixViewerStore store;
    for (const auto& p : c.addPaths) store.addRecentFile({p, "name of " + p});
    std::vector<std::string> paths;
    for (const auto& f : *store.state().recentFiles) paths.push_back(f.path);
    EXPECT_EQ(paths, c.expected) << c.what;
  }
  OmbrixViewerStore store;
  store.addRecentFile({"/m/a.glb", "old"});
  store.addRecentFile({"/m/b.glb", "b"});
  // Adding a listed path again also takes over the new name, so the entry is replaced and not just
  // moved, and the list stays at two.
  store.addRecentFile({"/m/a.glb", "new"});
  ASSERT_EQ(store.state().recentFiles->size(), 2u);
  EXPECT_EQ(store.state().recentFiles->front(), (RecentFile{"/m/a.glb", "new"}));
  store.clearRecentFiles();
  EXPECT_TRUE(store.state().recentFiles->empty());
}

TEST(StoreTest, ResetReturnsDocumentSelectionClipsAndEngineFlagButKeepsSettings) {
  OmbrixViewerStore store;
  // Everything from here to the reset is moved off its starting value, both what must be cleared
  // and what must survive.
  store.setModelInfo(ModelInfo{"Box", "Box.glb", 1, 0, 24, 12, {}, {}, {}, {}});
  store.setHierarchy(makeRef(Hierarchy{{{"mesh_0", "Box"}}}));
  store.setLoading(true);
  store.setError("Invalid GLB");
  store.addRecentFile({"Box.glb", "Box"});
  store.setEngineReady(true);
  store.select("mesh_0");
  store.setAnimations({AnimationClip{}});
  store.setSpeed(2);
  store.addBookmark("front");
  store.setCameraState({.radius = 9});
  store.updateSettings({.inertia = 0.5});
  store.toggleAxes();
  store.setPreset("studio");
  store.toggleLeftPanel();

  store.reset();
  const StoreState& s = store.state();
  EXPECT_EQ(s.modelInfo, nullptr);
  EXPECT_EQ(s.hierarchy, nullptr);
  EXPECT_FALSE(s.isLoading);
  EXPECT_EQ(s.error, std::nullopt);
  // Recent files are cleared along with the document, whereas bookmarks, checked below, are kept.
  EXPECT_TRUE(s.recentFiles->empty());
  EXPECT_FALSE(s.engineReady);
  EXPECT_EQ(*s.selection, Selection{});
  EXPECT_TRUE(s.animations->empty());
  // The clips are gone but the chosen playback speed stays, so the player record is not simply put
  // back to its defaults.
  EXPECT_EQ(s.playerState->speed, 2);
  EXPECT_EQ(s.bookmarks->size(), 1u);
  EXPECT_EQ(s.cameraState->radius, 9);
  EXPECT_EQ(s.settings->inertia, 0.5);
  EXPECT_TRUE(s.visualization->showAxes);
  EXPECT_EQ(s.environment->preset, "studio");
  EXPECT_FALSE(s.ui->leftPanelVisible);
}

TEST(StoreTest, FailedSecondLoadKeepsTheFirstModel) {
  OmbrixViewerStore store;
  // The test keeps its own reference so that the last comparison can prove the very same model
  // record is still in place.
  auto first = makeRef(ModelInfo{"Fox", "Fox.glb", 1, 3, 1728, 576, {}, {}, {}, {}});
  store.setLoading(true);
  store.setModelInfo(first);
  store.setLoading(false);
  // The second load fails before any model is set: loading starts, an error arrives and loading
  // ends. Neither the error nor the end of loading may drop the first model, and the message must
  // outlast the loading flag.
  store.setLoading(true);
  store.setError("Invalid GLB: bad magic");
  store.setLoading(false);
  EXPECT_EQ(store.state().modelInfo, first);
  EXPECT_EQ(store.state().error, "Invalid GLB: bad magic");
}

TEST(StoreTest, ClearingTheModelLeavesNothingOfItButKeepsTheMessageAndSettings) {
  OmbrixViewerStore store;
  store.setModelInfo(ModelInfo{"Fox", "Fox.glb", 1, 3, 1728, 576, {}, {}, {}, {}});
  store.setHierarchy(makeRef(Hierarchy{{{"node_1", "Fox"}}}));
  store.select("node_1");
  store.setHovered("node_1");
  store.setAnimations({AnimationClip{}, AnimationClip{}});
  // Selecting the second clip and playing it moves the player off its defaults, which gives the
  // check after clearing something to detect.
  store.selectAnimation(1);
  store.setPlaying(true);
  store.addRecentFile({"Fox.glb", "Fox"});
  store.toggleAxes();
  store.setError("Mesh 0 primitive 0: not finite");
  int notified = 0;
  // Subscribing after the setup means the counter sees only what clearModel does.
  auto counted = store.subscribe([](const StoreState& s) { return s.modelInfo; },
                                 [&](const Ref<ModelInfo>&) { ++notified; });

  store.clearModel();
  const StoreState& s = store.state();
  EXPECT_EQ(s.modelInfo, nullptr);
  EXPECT_EQ(s.hierarchy, nullptr);
  EXPECT_EQ(*s.selection, Selection{});
  EXPECT_TRUE(s.animations->empty());
  EXPECT_EQ(*s.playerState, AnimationPlayerState{});
  // Several records are cleared, yet a listener on the model hears of it once.
  EXPECT_EQ(notified, 1);
  // What the user was told and what they chose stay.
  EXPECT_EQ(s.error, "Mesh 0 primitive 0: not finite");
  // Unlike reset, clearing the model keeps the recent files.
  EXPECT_EQ(s.recentFiles->size(), 1u);
  EXPECT_TRUE(s.visualization->showAxes);
}

TEST(StoreTest, TheChosenVariantIsOneOfTheModelsAndANewModelStartsWithoutOne) {
  OmbrixViewerStore store;
  store.setMaterialVariant(0);  // no model: nothing to choose from
  EXPECT_EQ(store.state().materialVariant, -1);
  ModelInfo chair{"Chair", "Chair.glb", 1, 0, 3, 1, {}, {}, {}, {}};
  // With two names the valid indexes are 0 and 1; -1 means that no variant is chosen.
  chair.materialVariants = {"Mango", "Peacock"};
  store.setModelInfo(chair);
  store.setMaterialVariant(1);
  EXPECT_EQ(store.state().materialVariant, 1);
  store.setMaterialVariant(2);  // past the list: the file's own materials
  EXPECT_EQ(store.state().materialVariant, -1);
  // A valid choice is made first, so the -1 after reloading must come from setModelInfo and not
  // from the earlier refusal.
  store.setMaterialVariant(0);
  store.setModelInfo(chair);  // the same file loaded again is a new model
  EXPECT_EQ(store.state().materialVariant, -1);
  store.setMaterialVariant(1);
  store.reset();
  EXPECT_EQ(store.state().materialVariant, -1);
}

TEST(StoreTest, BundlesAreFixedAndActOnTheStore) {
  OmbrixViewerStore store;
  int calls = 0;
  // The selector returns the whole state, so a change to any record would be counted.
  auto sub =
      store.subscribe([](const StoreState& s) { return s; }, [&](const StoreState&) { ++calls; });
  const auto* bundle = &store.layoutActions();
  // The address must be the same on every call, so callers can hold on to a bundle.
  EXPECT_EQ(bundle, &store.layoutActions());
  EXPECT_EQ(calls, 0);  // holding a bundle changes nothing
  store.layoutActions().setPanelConfig("inspector", {.size = 320});
  // An explicit nullopt asks for a flip, and bounds start hidden, so they end up shown.
  store.visualizationActions().toggleBounds(std::nullopt);
  store.environmentActions().setBloomIntensity(5);
  store.documentActions().setError("x");
  store.animationActions().setLoopMode("pingpong");
  EXPECT_EQ(store.state().ui->panel("inspector")->size, 320);
  EXPECT_TRUE(store.state().visualization->showBounds);
  // The bundle follows the same rules as the store's own action, so 5 is cut to 2 here as well.
  EXPECT_EQ(store.state().environment->bloomIntensity, 2);
  EXPECT_EQ(store.state().error, "x");
  EXPECT_EQ(store.state().playerState->loopMode, "pingpong");
}

}  // namespace
}  // namespace ombrix
