/*
 * Checks how the viewer's settings become one JSON record under the key "ombrix-viewer-v5" and how
 * that record is read back at the next start. Many tests let a store go out of scope, which writes
 * what is pending, and then read the raw text or open a second store over the same storage. Others
 * call serialize and merge directly, without storage. A record that cannot be used gives the
 * defaults, and its text is copied under a second key before a later change replaces it.
 * LogCapture shows which of these steps speak up.
 */
#include "state/SettingsPersistence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/Log.h"
#include "state/OmbrixViewerStore.h"
#include "support/TempDir.h"

namespace ombrix {
namespace {

// Compared byte for byte, so the order of members and the form of numbers count: an exposure of 1
// is written as 1, not 1.0. It also serves as a valid stored record, and as what an unusable one
// is replaced with.
const std::string kDefaultRecord =
    R"({"state":{"recentFiles":[],"ui":{"leftPanelVisible":true,"leftPanelSize":300,)"
    R"("bottomPanelVisible":true,"bottomPanelSize":180,"bottomPanelMinimized":false,)"
    R"("rightPanelVisible":true,"rightPanelSize":300,"inspectorTab":"tree","theme":"dark"},)"
    R"("visualization":{"showGrid":true,"showAxes":false,"showBounds":false,)"
    R"("backfaceCulling":true,"gridSize":50},"environment":{"preset":"dark",)"
    R"("backgroundColor":"#0a0a0b","exposure":1,"contrast":1,"sceneLights":false},"settings":)"
    R"({"panningSensibility":1000,"wheelPrecision":50,"inertia":0.9,"lowerRadiusLimit":0.5,)"
    R"("upperRadiusLimit":100},"bookmarks":[],"preferences":{"uiScale":100,"antiAliasSamples":4},)"
    R"("recentFolders":[]},"version":0})";

// A store over an in-memory key/value store that outlives it, as a restart would see it.
struct AppRun {
  // The caller keeps its own share of the storage, so the text can be read after this run has
  // ended.
  explicit AppRun(std::shared_ptr<MemoryKeyValueStore> kv)
      : store(std::make_unique<SettingsPersistence>(kv)) {
    // A fixed clock makes bookmark ids and creation times predictable; both bookmarks of the
    // layout test therefore carry the same number.
    store.setWallClock([] { return std::int64_t{1700000000000}; });
  }
  OmbrixViewerStore store;
};

TEST(SettingsPersistenceTest, WritesTheRecordLayoutExactly) {
  EXPECT_EQ(SettingsPersistence::serialize(StoreState{}), kDefaultRecord);

  auto kv = std::make_shared<MemoryKeyValueStore>();
  {
    // The record is read only after this scope ends, because destroying the store writes the
    // pending changes.
    AppRun run(kv);
    run.store.addRecentFile({"/models/Fox.glb", "Fox.glb"});
    run.store.setLeftPanelSize(350);
    run.store.setInspectorTab("stats");
    run.store.toggleAxes();
    // A preset sets several environment fields at once: the expected text has a new background
    // colour, exposure 1.2 and contrast 1.1.
    run.store.setPreset("outdoor");
    // Only the members given here change; wheelPrecision and the limits keep their values.
    run.store.updateSettings({.inertia = 0.75});
    // A bookmark copies the camera as it is now, so "Front" holds the default view and "Side",
    // added after the next change, holds alpha 1.5 and the new target.
    run.store.addBookmark("Front");
    run.store.setCameraState({.alpha = 1.5, .target = Vec3{0.5, -1, 2}});
    run.store.addBookmark("Side", "data:image/png;base64,iVBORw0KGgo=");
    run.store.setViewMode("normals");  // not kept
    run.store.setBloomIntensity(1.5);  // not kept
    run.store.setUiScale(150);
    run.store.setAntiAliasSamples(0);
    run.store.addRecentFolder("/models");
    run.store.addRecentFolder("/scans");
    // Adding a known folder again moves it to the front instead of listing it twice, which gives
    // /models, /scans.
    run.store.addRecentFolder("/models");
  }
  // "Front" has no thumbnail, and the member is then left out rather than written empty. The
  // camera appears inside bookmarks only.
  const std::string expected =
      R"({"state":{"recentFiles":[{"path":"/models/Fox.glb","name":"Fox.glb"}],)"
      R"("ui":{"leftPanelVisible":true,"leftPanelSize":350,"bottomPanelVisible":true,)"
      R"("bottomPanelSize":180,"bottomPanelMinimized":false,"rightPanelVisible":true,)"
      R"("rightPanelSize":300,"inspectorTab":"stats","theme":"dark"},)"
      R"("visualization":{"showGrid":true,"showAxes":true,"showBounds":false,)"
      R"("backfaceCulling":true,"gridSize":50},"environment":{"preset":"outdoor",)"
      R"("backgroundColor":"#8ca5cc","exposure":1.2,"contrast":1.1,"sceneLights":false},"settings":)"
      R"({"panningSensibility":1000,"wheelPrecision":50,"inertia":0.75,"lowerRadiusLimit":0.5,)"
      R"("upperRadiusLimit":100},"bookmarks":[{"id":"bookmark-1700000000000","name":"Front",)"
      R"("state":{"alpha":0.7853981633974483,"beta":1.0471975511965976,"radius":5,)"
      R"("target":{"x":0,"y":0,"z":0},"fov":45,"isOrthographic":false,"orthoSize":5},)"
      R"("createdAt":1700000000000},{"id":"bookmark-1700000000000","name":"Side",)"
      R"("state":{"alpha":1.5,"beta":1.0471975511965976,"radius":5,)"
      R"("target":{"x":0.5,"y":-1,"z":2},"fov":45,"isOrthographic":false,"orthoSize":5},)"
      R"("thumbnail":"data:image/png;base64,iVBORw0KGgo=","createdAt":1700000000000}],)"
      R"("preferences":{"uiScale":150,"antiAliasSamples":0},"recentFolders":["/models","/scans"]},)"
      R"("version":0})";
  EXPECT_EQ(kv->read("ombrix-viewer-v5"), expected);
}

TEST(SettingsPersistenceTest, RestartBringsBackTheKeptSubsetOnly) {
  auto kv = std::make_shared<MemoryKeyValueStore>();
  {
    AppRun first(kv);
    EXPECT_EQ(kv->read("ombrix-viewer-v5"), std::nullopt);  // nothing stored before a change
    first.store.toggleLeftPanel();
    first.store.setLeftPanelSize(350);
    first.store.setGridSize(25);
    first.store.toggleBounds();
    first.store.toggleBackfaceCulling();
    first.store.setBackgroundColor("#123456");
    first.store.setExposure(1.5);
    first.store.addBookmark("b");
    first.store.updateSettings({.wheelPrecision = 10});
    first.store.setViewMode("wireframe");
    first.store.setToneMapping("aces");
    first.store.toggleBloom();
    first.store.toggleFullscreen();
    first.store.select("mesh_0");
    first.store.setCameraState({.radius = 20});
    first.store.setModelInfo(ModelInfo{"Fox", "Fox.glb", 1, 1, 1, 1, {}, {}, {}, {}});
  }
  // The first store has been destroyed by now, so this one restores from the finished record while
  // it is constructed.
  AppRun second(kv);
  const StoreState& s = second.store.state();
  EXPECT_FALSE(s.ui->leftPanelVisible);
  EXPECT_EQ(s.ui->leftPanelSize, 350);
  EXPECT_EQ(s.visualization->gridSize, 25);
  EXPECT_TRUE(s.visualization->showBounds);
  EXPECT_FALSE(s.visualization->backfaceCulling);
  // The colour and exposure were set by hand, so the preset no longer names a ready-made one.
  EXPECT_EQ(s.environment->preset, "custom");
  EXPECT_EQ(s.environment->backgroundColor, "#123456");
  EXPECT_EQ(s.environment->exposure, 1.5);
  EXPECT_EQ(s.bookmarks->size(), 1u);
  EXPECT_EQ(s.settings->wheelPrecision, 10);
  // Not kept: back at their defaults.
  EXPECT_EQ(s.visualization->viewMode, "shaded");
  EXPECT_EQ(s.environment->toneMapping, "none");
  EXPECT_FALSE(s.environment->bloomEnabled);
  EXPECT_FALSE(s.ui->fullscreen);
  EXPECT_EQ(s.ui->panels, defaultPanels());
  EXPECT_TRUE(s.selection->selectedIds.empty());
  // The live camera starts afresh, although a camera saved in a bookmark is kept.
  EXPECT_EQ(*s.cameraState, CameraState{});
  EXPECT_EQ(s.modelInfo, nullptr);
}

// A value different from `v`, for every field type of the stored records.
bool changed(bool v) {
  return !v;
}
int changed(int v) {
  return v + 7;
}
double changed(double v) {
  return v + 0.25;
}
std::string changed(const std::string& v) {
  return v + "-changed";
}
// The argument is ignored, which works as long as no default is itself "changed".
std::optional<std::string> changed(const std::optional<std::string>&) {
  return "changed";
}
// Each component moves by a different amount, so mixed-up coordinates would show.
Vec3 changed(const Vec3& v) {
  return {v.x + 1, v.y + 2, v.z + 3};
}
std::vector<PanelConfig> changed(std::vector<PanelConfig> v) {
  v.push_back({"extra"});
  return v;
}

TEST(SettingsPersistenceTest, EveryFieldListedAsKeptComesBackAndNoOtherDoes) {
// Passed to the field-list macros, which apply it to each field, so a field added to a list is
// tested without touching this code. The field's type needs a fitting overload of changed above,
// and the record being edited must be called record.
#define CHANGE(type, name, value, stored) record.name = changed(record.name);
// #stored turns the last macro argument into text. If it reads "kept", the field must come back as
// sent; otherwise it must equal the default. The names after, sent and before have to exist where
// this is used.
#define EXPECT_RESTORED(type, name, value, stored) \
  EXPECT_EQ(after.name, std::string_view(#stored) == "kept" ? sent.name : before.name) << #name;
  StoreState edited;
  // Takes the record by value, lets apply edit the copy and wraps it, because the state holds its
  // parts through shared handles.
  auto change = [](auto record, auto apply) {
    apply(record);
    return makeRef(std::move(record));
  };
  edited.ui = change(UiLayout{}, [](UiLayout& record) { OMBRIX_UI_LAYOUT_FIELDS(CHANGE) });
  edited.visualization =
      change(Visualization{}, [](Visualization& record) { OMBRIX_VISUALIZATION_FIELDS(CHANGE) });
  edited.environment =
      change(Environment{}, [](Environment& record) { OMBRIX_ENVIRONMENT_FIELDS(CHANGE) });
  edited.settings = change(CameraSettings{},
                           [](CameraSettings& record) { OMBRIX_CAMERA_SETTINGS_FIELDS(CHANGE) });
  CameraState camera;
  {
    // The alias gives the camera the name that CHANGE expects.
    CameraState& record = camera;
    OMBRIX_CAMERA_STATE_FIELDS(CHANGE)
  }
  // Camera fields are stored only as part of a bookmark, so they are checked through one.
  edited.bookmarks = makeRef(std::vector<CameraBookmark>{{"bookmark-1", "b", camera, {}, 1}});

  // Merging into a default state means that a field missing from the text comes back as its
  // default, which is what before holds in the checks below.
  const auto restored =
      SettingsPersistence::merge(StoreState{}, SettingsPersistence::serialize(edited));
  ASSERT_TRUE(restored);
  {
    // Only after and sent are references; before is a fresh object with default values.
    const UiLayout &after = *restored->ui, &sent = *edited.ui, before;
    OMBRIX_UI_LAYOUT_FIELDS(EXPECT_RESTORED)
  }
  {
    const Visualization &after = *restored->visualization, &sent = *edited.visualization, before;
    OMBRIX_VISUALIZATION_FIELDS(EXPECT_RESTORED)
  }
  {
    const Environment &after = *restored->environment, &sent = *edited.environment, before;
    OMBRIX_ENVIRONMENT_FIELDS(EXPECT_RESTORED)
  }
  {
    const CameraSettings &after = *restored->settings, &sent = *edited.settings, before;
    OMBRIX_CAMERA_SETTINGS_FIELDS(EXPECT_RESTORED)
  }
  ASSERT_EQ(restored->bookmarks->size(), 1u);
  {
    const CameraState &after = restored->bookmarks->front().state, &sent = camera, before;
    OMBRIX_CAMERA_STATE_FIELDS(EXPECT_RESTORED)
  }
#undef EXPECT_RESTORED
#undef CHANGE
}

TEST(SettingsPersistenceTest, MergeTakesWhatIsStoredAndValidFieldByField) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const StoreState&)> check;
  };
  // Each text goes through merge on a default state. Fields are judged one at a time, so a bad
  // value costs only itself and its neighbours are still taken.
  const Case cases[] = {
      {"a partial ui object restores only its fields",
       R"({"state":{"ui":{"leftPanelSize":410}},"version":0})",
       [](const StoreState& s) {
         EXPECT_EQ(s.ui->leftPanelSize, 410);
         // Comparing the whole record with a default one that differs in this field alone shows
         // that nothing else moved.
         EXPECT_EQ(*s.ui, [] {
           UiLayout u;
           u.leftPanelSize = 410;
           return u;
         }());
       }},
      {"no version is accepted; unknown members are ignored",
       R"({"state":{"visualization":{"showAxes":true,"sparkles":1},"extra":[1]}})",
       [](const StoreState& s) {
         EXPECT_TRUE(s.visualization->showAxes);
         EXPECT_EQ(s.visualization->gridSize, 50);
       }},
      {"fields of the wrong type keep their defaults, the others are taken",
       R"({"state":{"ui":{"leftPanelSize":"wide","rightPanelSize":280,"leftPanelVisible":1,)"
       R"("inspectorTab":["x"]},"environment":{"exposure":null,"contrast":2},)"
       R"("settings":{"inertia":{"a":1},"wheelPrecision":20},"recentFiles":"none",)"
       R"("bookmarks":[{"id":"bookmark-1","state":{"radius":"far","fov":30}},{"name":"no id"},7]},)"
       R"("version":0})",
       [](const StoreState& s) {
         EXPECT_EQ(s.ui->leftPanelSize, 300);
         EXPECT_EQ(s.ui->rightPanelSize, 280);
         EXPECT_TRUE(s.ui->leftPanelVisible);
         EXPECT_EQ(s.ui->inspectorTab, "tree");
         EXPECT_EQ(s.environment->exposure, 1);
         EXPECT_EQ(s.environment->contrast, 2);
         EXPECT_EQ(s.settings->inertia, 0.9);
         EXPECT_EQ(s.settings->wheelPrecision, 20);
         EXPECT_TRUE(s.recentFiles->empty());
         // Of the three stored items, the one without an id and the number 7 are dropped. The
         // first survives with its bad radius replaced by the default 5 and its fov of 30 taken.
         ASSERT_EQ(s.bookmarks->size(), 1u);
         EXPECT_EQ(s.bookmarks->at(0).state.radius, 5);
         EXPECT_EQ(s.bookmarks->at(0).state.fov, 30);
       }},
      {"preferences outside their choices keep their defaults",
       R"({"state":{"preferences":{"uiScale":125,"antiAliasSamples":3}},"version":0})",
       [](const StoreState& s) {
         // 125 is an accepted scale, but 3 is not an accepted sample count, so that one stays at
         // 4.
         EXPECT_EQ(s.preferences->uiScale, 125);
         EXPECT_EQ(s.preferences->antiAliasSamples, 4);
       }},
      {"a preference of 10000 percent is not taken",
       R"({"state":{"preferences":{"uiScale":10000,"antiAliasSamples":8}},"version":0})",
       [](const StoreState& s) {
         EXPECT_EQ(s.preferences->uiScale, 100);
         EXPECT_EQ(s.preferences->antiAliasSamples, 8);
       }},
      {"a stored list replaces the default whole, capped at ten recent files",
       R"({"state":{"recentFiles":[)"
       R"({"path":"1","name":"1"},{"path":"2","name":"2"},{"path":"3","name":"3"},)"
       R"({"path":"4","name":"4"},{"path":"5","name":"5"},{"path":"6","name":"6"},)"
       R"({"path":"7","name":"7"},{"path":"8","name":"8"},{"path":"9","name":"9"},)"
       R"({"path":"10","name":"10"},{"path":"11","name":"11"}]},"version":0})",
       [](const StoreState& s) {
         // Eleven files are stored and the cut is made at the end, so "10" is now the last.
         ASSERT_EQ(s.recentFiles->size(), 10u);
         EXPECT_EQ(s.recentFiles->back().path, "10");
       }},
      {"recent folders: texts only, capped at five",
       R"({"state":{"recentFolders":["/a",7,"/b",null,"/c","/d","/e","/f"]},"version":0})",
       [](const StoreState& s) {
         // Entries that are not texts are skipped before the cap is counted. Six texts remain and
         // "/f" is cut; capping the raw list at five first would have left only "/a", "/b" and
         // "/c".
         EXPECT_EQ(*s.recentFolders, (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e"}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    auto merged = SettingsPersistence::merge(StoreState{}, c.text);
    ASSERT_TRUE(merged);
    c.check(*merged);
    // Dropping single fields or list items is silent; warnings are for records that cannot be used
    // as a whole.
    EXPECT_TRUE(log.lines().empty());
  }
}

// The place named depends on the storage: the plain key for the one in memory, the full file path
// for the one on disk.
std::string keptWarning(const std::string& where) {
  return "The stored settings could not be read and were replaced by the defaults; their text "
         "is kept in '" +
         where + "'.";
}

TEST(SettingsPersistenceTest, UnreadableRecordsGiveDefaultsAreKeptAsideAndAreReplaced) {
  // Well-formed, but of another version. The size of 999 would show up below if any of it were
  // taken.
  const std::string foreign = R"({"state":{"ui":{"leftPanelSize":999}},"version":1})";
  // They fail at different stages: some are not JSON, 42 is JSON but not an object, and one has an
  // array where the state object belongs.
  const std::string unreadable[] = {
      "{\"state\":{\"ui\":", "\xff\xfe", "42", "", R"({"state":[],"version":0})", foreign,
  };
  for (const std::string& stored : unreadable) {
    SCOPED_TRACE(stored);
    auto kv = std::make_shared<MemoryKeyValueStore>();
    ASSERT_TRUE(kv->write("ombrix-viewer-v5", stored));
    // Capturing starts before the run because the record is read, and complained about, during
    // construction.
    LogCapture log;
    AppRun run(kv);
    EXPECT_EQ(run.store.state().ui->leftPanelSize, 300);
    // A foreign version is logged as an error in addition to the warning that all these records
    // cause.
    if (stored == foreign) {
      EXPECT_EQ(log.texts(LogLevel::Error),
                std::vector<std::string>{"State loaded from storage couldn't be migrated since "
                                         "no migrate function was provided"});
    } else {
      EXPECT_TRUE(log.texts(LogLevel::Error).empty());
    }
    EXPECT_EQ(log.texts(LogLevel::Warning),
              std::vector<std::string>{keptWarning("ombrix-viewer-v5.unreadable")});
    EXPECT_EQ(kv->read("ombrix-viewer-v5.unreadable"), stored);
    EXPECT_EQ(kv->read("ombrix-viewer-v5"), stored);  // nothing written back at restore
    run.store.setHovered("mesh_0");                   // any change writes a version 0 record
    // Hovering is not part of the record, so the text written here is exactly the default one.
    run.store.flushPersistence();
    EXPECT_EQ(kv->read("ombrix-viewer-v5"), kDefaultRecord);
    // An ordinary write replaces the record and leaves the copy alone.
    EXPECT_EQ(kv->read("ombrix-viewer-v5.unreadable"), stored);
  }
}

TEST(SettingsPersistenceTest, OnlyTheLatestUnreadableRecordIsKeptAndAGoodOneLeavesNoCopy) {
  auto kv = std::make_shared<MemoryKeyValueStore>();
  ASSERT_TRUE(kv->write("ombrix-viewer-v5", "first damaged"));
  { AppRun run(kv); }
  // The first run changed nothing, yet opening it was enough to make a copy. This second damaged
  // text will take that copy's place.
  ASSERT_TRUE(kv->write("ombrix-viewer-v5", "second damaged"));
  { AppRun run(kv); }
  EXPECT_EQ(kv->read("ombrix-viewer-v5.unreadable"), "second damaged");

  auto good = std::make_shared<MemoryKeyValueStore>();
  // A usable record must pass without a log line and without a copy, even when a change then
  // rewrites it.
  ASSERT_TRUE(good->write("ombrix-viewer-v5", kDefaultRecord));
  LogCapture log;
  {
    AppRun run(good);
    run.store.setLeftPanelSize(320);
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(good->read("ombrix-viewer-v5.unreadable"), std::nullopt);
}

TEST(SettingsPersistenceTest, ACopyThatCannotBeWrittenIsReportedAndTheDefaultsStillApply) {
  // Reading gives damaged text for any key and writing fails, so restore tries to save a copy and
  // cannot.
  struct ReadOnlyStore final : KeyValueStore {
    std::optional<std::string> read(std::string_view) override { return "damaged"; }
    Result<void> write(std::string_view, std::string_view) override { return Error{"disk full"}; }
  };
  LogCapture log;
  SettingsPersistence persistence(std::make_shared<ReadOnlyStore>());
  EXPECT_EQ(*persistence.restore(StoreState{}).ui, UiLayout{});
  // This warning takes the place of the one saying that the text was kept, since no copy exists.
  EXPECT_EQ(
      log.texts(LogLevel::Warning),
      std::vector<std::string>{"Unable to update item 'ombrix-viewer-v5.unreadable': disk full"});
}

TEST(SettingsPersistenceTest, UnavailableStorageWarnsInsteadOfEachWrite) {
  LogCapture log;
  // A null storage pointer is allowed and means that nothing can be stored.
  OmbrixViewerStore store(std::make_unique<SettingsPersistence>(nullptr));
  store.setHovered("a");
  store.setHovered("a");  // nothing changes, but the write step still runs
  const std::string warning =
      "Unable to update item 'ombrix-viewer-v5', the given storage is currently unavailable.";
  // There is one warning for each of the two calls and none for constructing the store. The state
  // itself still changes as usual.
  EXPECT_EQ(log.texts(LogLevel::Warning), (std::vector<std::string>{warning, warning}));
  EXPECT_EQ(store.state().selection->hoveredId, "a");
}

TEST(SettingsPersistenceTest, FileStorageSurvivesARestartInTheConfigFolder) {
  TempDir dir;
  // openDefault finds its folder through this variable, so it has to be set before the first store
  // is made.
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  {
    OmbrixViewerStore store(SettingsPersistence::openDefault());
    // The drag makes 151 changes in a row; what counts after the restart is the last one, 350.
    for (int size = 200; size <= 350; ++size) store.setLeftPanelSize(size);  // a splitter drag
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "ombrix-viewer" / "ombrix-viewer-v5"));
  // The first store ended with its scope, so its last write is on disk before this one reads.
  OmbrixViewerStore again(SettingsPersistence::openDefault());
  EXPECT_EQ(again.state().ui->leftPanelSize, 350);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsPersistenceTest, UnreadableRecordIsKeptAsAFileBesideTheRecord) {
  TempDir dir;
  const auto folder = dir.path() / "ombrix-viewer";
  // The folder must exist first, because an output stream creates a file but not its folders.
  std::filesystem::create_directories(folder);
  const std::string damaged = "{\"state\":{\"bookmarks\":[{\"id\":\"bookmark-1\"";
  // The temporary stream closes at the end of this statement, so the damaged text is complete
  // before the store opens it.
  std::ofstream(folder / "ombrix-viewer-v5") << damaged;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  LogCapture log;
  {
    OmbrixViewerStore store(SettingsPersistence::openDefault());
    // This change makes the store write a fresh record, and the copy must still hold the damaged
    // text afterwards.
    store.setLeftPanelSize(320);
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(
      log.texts(LogLevel::Warning),
      std::vector<std::string>{keptWarning((folder / "ombrix-viewer-v5.unreadable").string())});
  std::ifstream kept(folder / "ombrix-viewer-v5.unreadable");
  // The copy has to match byte for byte, so that nothing of the user's bookmarks is lost with the
  // unusable record.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
}

}  // namespace
}  // namespace ombrix
