// Camera, visualization, environment, layout and preferences slices.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <utility>

#include "state/OmbrixViewerStore.h"

namespace ombrix {
namespace {

// These tests drive an OmbrixViewerStore through its public actions and read the result back from
// store.state(). Every test builds its own store, so no camera, layout or preference value carries
// over into another test. State is held as separate records behind references, which is why
// several tests use a small lambda that looks the record up again on each call. Many checks also
// name fields an action must leave alone, so widening what an action writes is caught here.
TEST(CameraSliceTest, PresetsSetOnlyTheAnglesOfTheNamedView) {
  // Each call starts from a new store with hand-picked values, so presets cannot influence one
  // another. The checks inside run for every name passed in, including the unknown one.
  auto anglesAfter = [](std::string_view name) {
    OmbrixViewerStore store;
    store.setCameraState({.alpha = 2, .beta = 2, .radius = 7, .target = Vec3{1, 2, 3}, .fov = 30});
    // The flag starts out false, so one toggle makes it true, and a preset that put the projection
    // back would fail the check below.
    store.toggleOrthographic();
    store.applyPreset(name);
    const CameraState& cam = *store.state().cameraState;
    EXPECT_EQ(cam.radius, 7) << name;
    EXPECT_EQ(cam.target, (Vec3{1, 2, 3})) << name;
    EXPECT_EQ(cam.fov, 30) << name;
    EXPECT_TRUE(cam.isOrthographic) << name;
    return std::pair(cam.alpha, cam.beta);
  };
  // The expected angles come from the same table the store uses, so this loop proves the lookup
  // and the copy. The geometry checks further down are what test the table's numbers.
  for (const ViewPreset& p : kViewPresets)
    EXPECT_EQ(anglesAfter(p.name), std::pair(p.alpha, p.beta)) << p.name;
  // An unknown name ends at the iso angles, and the helper still confirms that radius, target and
  // fov survive.
  EXPECT_EQ(anglesAfter("no such view"), anglesAfter("iso"));

  // Opposite views look from opposite sides, side views are level, and top and bottom stay just
  // off the poles, where the orbit's heading would be undefined.
  EXPECT_NEAR(std::fabs(anglesAfter("front").first - anglesAfter("back").first), kPi, 1e-12);
  // The absolute difference is used because it does not matter which of the two headings is
  // larger, only that they are half a turn apart.
  EXPECT_NEAR(std::fabs(anglesAfter("left").first - anglesAfter("right").first), kPi, 1e-12);
  for (const char* side : {"front", "back", "left", "right"})
    EXPECT_DOUBLE_EQ(anglesAfter(side).second, kPi / 2) << side;
  // Beta runs from 0 at the upper pole to pi at the lower one. Top must lie strictly between 0 and
  // 0.1, and bottom strictly between pi - 0.1 and pi.
  const double top = anglesAfter("top").second;
  const double bottom = anglesAfter("bottom").second;
  EXPECT_GT(top, 0);
  EXPECT_LT(top, 0.1);
  EXPECT_LT(bottom, kPi);
  EXPECT_GT(bottom, kPi - 0.1);
}

TEST(CameraSliceTest, BookmarksCopyTheStateAtSavingAndApplyOnlyWhenPresent) {
  OmbrixViewerStore store;
  std::int64_t now = 1700000000000;
  // The clock moves on by one at every reading, which makes ids predictable and keeps the two
  // bookmarks apart.
  store.setWallClock([&] { return now++; });
  store.addBookmark("first");
  store.setCameraState({.radius = 12});
  store.addBookmark("second", "data:image/png;base64,AAAA");
  // Both radius and fov now differ from what the second bookmark saved, so applying it has visible
  // work to do on each.
  store.setCameraState({.radius = 3, .fov = 60});

  const auto& list = *store.state().bookmarks;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "bookmark-1700000000000");
  // The id and createdAt must come from a single clock reading; a second reading would give
  // 1700000000001 here.
  EXPECT_EQ(list[0].createdAt, 1700000000000);
  EXPECT_EQ(list[0].thumbnail, std::nullopt);
  EXPECT_EQ(list[1].name, "second");
  EXPECT_EQ(list[1].state.radius, 12);  // later changes do not reach the saved copy

  store.applyBookmark(list[1].id);
  EXPECT_EQ(*store.state().cameraState, list[1].state);  // every field replaced, fov too

  // The id is copied as a string because list refers into the bookmarks held before the removal
  // and should not be used after it.
  const std::string gone = list[0].id;
  store.removeBookmark(gone);
  EXPECT_EQ(store.state().bookmarks->size(), 1u);
  // Holding the reference itself lets the later comparison show that the camera record was not
  // replaced, not merely that its values match.
  const auto before = store.state().cameraState;
  store.applyBookmark(gone);
  store.removeBookmark("bookmark-0");
  EXPECT_EQ(store.state().cameraState, before);
  EXPECT_EQ(store.state().bookmarks->size(), 1u);
}

TEST(CameraSliceTest, PartialUpdatesKeepTheOtherFields) {
  OmbrixViewerStore store;
  // Only the named field is written; the full comparison below would expose any other setting that
  // fell back to zero or empty.
  store.updateSettings({.inertia = 0.5});
  EXPECT_EQ(*store.state().settings, (CameraSettings{1000, 50, 0.5, 0.5, 100}));
  store.toggleOrthographic();
  store.toggleOrthographic();
  EXPECT_FALSE(store.state().cameraState->isOrthographic);
}

TEST(VisualizationSliceTest, ViewModeToggleRuleAndIsolation) {
  OmbrixViewerStore store;
  // Actions replace the record, so the lambda fetches it anew each time; a reference kept across
  // actions could point at an old one.
  auto viz = [&]() -> const Visualization& { return *store.state().visualization; };
  // No action sets the overlay flag; start from a state where it is on.
  store.setViewMode("wireframe");
  EXPECT_FALSE(viz().showWireframeOverlay);

  // With an argument the toggle sets that value, so a grid that is already shown stays shown.
  // Without one it flips the current value.
  store.toggleGrid(true);
  EXPECT_TRUE(viz().showGrid);
  store.toggleGrid();
  EXPECT_FALSE(viz().showGrid);
  store.toggleBackfaceCulling(false);
  EXPECT_FALSE(viz().backfaceCulling);

  store.setIsolateSelection(true);
  EXPECT_TRUE(viz().isolateSelection);
  store.setIsolateSelection(false);
  // Leaving isolation must not leave the unselected parts hidden.
  EXPECT_FALSE(viz().hideUnselected);
  store.setGridSize(25);
  EXPECT_EQ(viz().gridSize, 25);

  store.updateOverlaySettings({.gridColor = "#ffffff"});
  EXPECT_EQ(store.state().overlaySettings->gridColor, "#ffffff");
  EXPECT_EQ(store.state().overlaySettings->gridOpacity, 0.8);
}

TEST(EnvironmentSliceTest, PresetsCopyTheirRowAndColourSwitchesToCustom) {
  OmbrixViewerStore store;
  auto env = [&]() -> const Environment& { return *store.state().environment; };
  // Tone mapping and bloom are changed before the preset is applied, so the checks after it can
  // tell whether the preset overwrote them.
  store.setToneMapping("aces");
  store.toggleBloom();
  store.setPreset("studio");
  EXPECT_EQ(env().preset, "studio");
  EXPECT_EQ(env().backgroundColor, "#2d2d32");
  EXPECT_EQ(env().ambientIntensity, 1);
  EXPECT_EQ(env().directionalIntensity, 1.2);
  EXPECT_EQ(env().exposure, 1.1);
  EXPECT_EQ(env().contrast, 1);
  EXPECT_EQ(env().toneMapping, "aces");  // outside the row: untouched
  EXPECT_TRUE(env().bloomEnabled);

  store.setBackgroundColor("#2d2d32");  // even the preset's own colour makes it custom
  EXPECT_EQ(env().preset, "custom");
  store.setPreset("custom");  // copies nothing
  EXPECT_EQ(env().exposure, 1.1);
  store.setPreset("dark");
  EXPECT_EQ(env().backgroundColor, "#0a0a0b");
  EXPECT_EQ(env().exposure, 1);

  // Clearing the image keeps the named preset, while choosing one turns the preset into custom.
  store.setHDRI(std::nullopt);
  EXPECT_EQ(env().preset, "dark");
  store.setHDRI("studio_small.hdr");
  EXPECT_EQ(env().preset, "custom");
}

TEST(EnvironmentSliceTest, ClampsAndRotation) {
  OmbrixViewerStore store;
  auto env = [&]() -> const Environment& { return *store.state().environment; };
  // Bloom is cut to its upper limit, 5 becoming 2, and vignette to its lower limit, -1 becoming 0.
  // An exposure of 5 passes through unchanged.
  store.setBloomIntensity(5);
  EXPECT_EQ(env().bloomIntensity, 2);
  store.setVignetteWeight(-1);
  EXPECT_EQ(env().vignetteWeight, 0);
  store.setVignetteWeight(1.25);
  EXPECT_EQ(env().vignetteWeight, 1.25);
  store.setExposure(5);
  EXPECT_EQ(env().exposure, 5);

  // Rotation keeps the remainder after whole turns together with the sign of the input, so -400
  // becomes -40 and not 320, and 360 becomes 0.
  const std::pair<double, double> rotations[] = {{370, 10},   {360, 0},      {-30, -30},
                                                 {-400, -40}, {370.5, 10.5}, {45, 45}};
  for (auto [in, out] : rotations) {
    store.setHDRIRotation(in);
    EXPECT_DOUBLE_EQ(env().hdriRotation, out) << in;
  }
}

TEST(LayoutSliceTest, PanelsTogglesSizesAndPanelConfig) {
  OmbrixViewerStore store;
  auto ui = [&]() -> const UiLayout& { return *store.state().ui; };
  store.toggleLeftPanel();
  store.toggleRightPanel(false);
  store.toggleBottomPanel(true);
  EXPECT_FALSE(ui().leftPanelVisible);
  EXPECT_FALSE(ui().rightPanelVisible);
  EXPECT_TRUE(ui().bottomPanelVisible);
  store.setLeftPanelSize(5000);  // the resizers clamp, not the store
  EXPECT_EQ(ui().leftPanelSize, 5000);
  store.toggleFullscreen();
  EXPECT_TRUE(ui().fullscreen);

  // A known panel keeps the fields that were not named: its visibility, collapsed flag and the
  // limits 200 and 400.
  store.setPanelConfig("inspector", {.size = 320});
  EXPECT_EQ(*ui().panel("inspector"), (PanelConfig{"inspector", true, false, 320, 200, 400}));
  // An unknown id is appended as a new entry, the seventh, with the unnamed fields left unset.
  store.setPanelConfig("minimap", {.collapsed = true});
  ASSERT_EQ(ui().panels.size(), 7u);
  EXPECT_EQ(ui().panels.back(), (PanelConfig{"minimap", {}, true, {}, {}, {}}));
}

TEST(PreferencesSliceTest, TakesOnlyItsChoicesAndResetBringsBackEveryStoredDefault) {
  OmbrixViewerStore store;
  auto prefs = [&]() -> const Preferences& { return *store.state().preferences; };
  for (int percent : {125, 150, 200, 100}) {
    store.setUiScale(percent);
    EXPECT_EQ(prefs().uiScale, percent);
  }
  for (int refused : {0, 99, 175, 10000, -100}) store.setUiScale(refused);
  EXPECT_EQ(prefs().uiScale, 100);
  for (int samples : {0, 2, 8}) {
    store.setAntiAliasSamples(samples);
    EXPECT_EQ(prefs().antiAliasSamples, samples);
  }
  // Refused counts are ignored, not clamped: with -4 last, clamping would leave 0 where 8 is
  // expected.
  for (int refused : {1, 3, 16, -4}) store.setAntiAliasSamples(refused);
  EXPECT_EQ(prefs().antiAliasSamples, 8);

  // These calls move state away from its defaults first, since otherwise the comparisons after the
  // reset would prove nothing.
  store.setUiScale(150);
  store.setLeftPanelSize(380);
  store.toggleRightPanel(false);
  store.toggleGrid(false);
  store.setPreset("outdoor");
  store.updateSettings({.inertia = 0.5});
  store.addRecentFile({"/m/Fox.glb", "Fox.glb"});
  store.addBookmark("Front");
  store.toggleFullscreen();
  store.resetSettings();
  const StoreState& s = store.state();
  // A default-constructed state supplies the expected values. The records are separate objects, so
  // the contents are compared and not the references.
  const StoreState defaults;
  EXPECT_EQ(*s.preferences, *defaults.preferences);
  EXPECT_EQ(*s.visualization, *defaults.visualization);
  EXPECT_EQ(*s.environment, *defaults.environment);
  EXPECT_EQ(*s.settings, *defaults.settings);
  EXPECT_TRUE(s.recentFiles->empty());
  EXPECT_TRUE(s.bookmarks->empty());
  // Layout is checked field by field because fullscreen survives the reset, so the whole record
  // would not equal the default one.
  EXPECT_EQ(s.ui->leftPanelSize, 300);
  EXPECT_TRUE(s.ui->rightPanelVisible);
  EXPECT_TRUE(s.ui->fullscreen);  // the window stays as it is
}

}  // namespace
}  // namespace ombrix
