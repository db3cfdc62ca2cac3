/*
 * Holds the viewer's state as a set of shared records and carries out the actions that replace
 * them. An action describes its edit, usually through editRecord, and change applies it to a copy
 * of the state, swaps the copy in, tells the subscribers and hands the result to the persistence,
 * if there is one. Records are copied before they are edited, so whoever holds the previous state
 * still sees it whole. No lock is taken here, so calls must not overlap between threads. Simple
 * setters and toggles are generated from the action lists at the end, and the bundles forward to
 * the same actions.
 */
#include "state/OmbrixViewerStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include "state/SettingsPersistence.h"

namespace ombrix {
namespace {

// Copy of a record with `edit` applied; the caller's state takes it in place of the old one.
template <class T, class Edit>
Ref<T> edited(const Ref<T>& record, Edit&& edit) {
  // The record is dereferenced unchecked, so it must not be null. modelInfo and hierarchy can be
  // null and are therefore replaced whole instead.
  T copy = *record;
  edit(copy);
  return makeRef(std::move(copy));
}

// The field list that declares a record and its patch also generates the copying here, so a field
// added to the list is patched without a change to this code.
#define OMBRIX_DEFINE_APPLY_PATCH(Record, FIELDS)               \
  void applyPatch(Record& record, const Record##Patch& patch) { \
    FIELDS(OMBRIX_PATCH_APPLY)                                  \
  }
OMBRIX_DEFINE_APPLY_PATCH(CameraState, OMBRIX_CAMERA_STATE_FIELDS)
OMBRIX_DEFINE_APPLY_PATCH(CameraSettings, OMBRIX_CAMERA_SETTINGS_FIELDS)
OMBRIX_DEFINE_APPLY_PATCH(OverlaySettings, OMBRIX_OVERLAY_SETTINGS_FIELDS)
#undef OMBRIX_DEFINE_APPLY_PATCH

// A value that is not a number becomes 0.
double clampZeroToTwo(double value) {
  // The argument order decides what NaN gives: 0.0 < NaN is false, so std::max returns its first
  // argument, 0. With the two swapped, NaN would leave std::max and std::min would turn it into 2.
  return std::min(2.0, std::max(0.0, value));
}

std::int64_t systemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// This and the four functions below pick out one slice each. They read only the state passed in,
// so they serve the before and after of a change as well as the current state.
DocumentView documentState(const StoreState& s) {
  return {s.modelInfo, s.hierarchy, s.isLoading, s.error};
}
AnimationView animationState(const StoreState& s) {
  return {s.animations, s.playerState};
}
VisualizationView visualizationState(const StoreState& s) {
  return {s.visualization, s.overlaySettings};
}
EnvironmentView environmentState(const StoreState& s) {
  return {s.environment, s.availableHDRIs};
}
LayoutView layoutState(const StoreState& s) {
  return s.ui;
}

OmbrixViewerStore::OmbrixViewerStore() : clock_(systemMilliseconds) {
  buildBundles();
}

OmbrixViewerStore::OmbrixViewerStore(std::unique_ptr<SettingsPersistence> persistence)
    : persistence_(std::move(persistence)), clock_(systemMilliseconds) {
  // Assigned directly and not through change: nobody can have subscribed yet, and what was just
  // restored need not be written back.
  if (persistence_) state_ = persistence_->restore(StoreState{});
  buildBundles();
}

OmbrixViewerStore::~OmbrixViewerStore() {
  // Whatever happens to the subscriptions, nobody is called from here on.
  for (auto& s : registry_->subscribers) s->alive = false;
  flushPersistence();
}

void OmbrixViewerStore::flushPersistence() {
  if (persistence_) persistence_->flush();
}

Subscription OmbrixViewerStore::add(std::shared_ptr<Subscriber> subscriber) {
  registry_->subscribers.push_back(subscriber);
  // The subscription may outlive the store, so it holds weak pointers only: it neither keeps the
  // registry or the subscriber alive nor touches them once they are gone.
  std::weak_ptr<Registry> weakRegistry = registry_;
  std::weak_ptr<Subscriber> weakSubscriber = subscriber;
  return Subscription([weakRegistry, weakSubscriber] {
    auto sub = weakSubscriber.lock();
    if (!sub) return;
    // The flag is cleared before the removal because a notify in progress walks its own snapshot,
    // where this subscriber remains. The flag is what makes that round skip it.
    sub->alive = false;
    if (auto registry = weakRegistry.lock())
      std::erase_if(registry->subscribers, [&](const auto& s) { return s == sub; });
  });
}

// For actions that touch one record that is never null. An action that needs other members too, or
// may leave early, calls change itself.
template <class R, class Edit>
void OmbrixViewerStore::editRecord(Ref<R> StoreState::*record, Edit&& edit) {
  change([&](StoreState& s) { s.*record = edited(s.*record, edit); });
}

template <class Compute>
void OmbrixViewerStore::change(Compute&& compute) {
  // Copies the references, not the records behind them. `compute` must not run another action:
  // that action's result would be in state_ and then be overwritten by `next`. A `compute` that
  // returns early still leads to a notify and a persist with nothing edited.
  StoreState next = state_;
  compute(next);
  // Has to come before the exchange, while state_ still holds the old state to compare with.
  next.keepUnchangedFrom(state_);
  StoreState prev = std::exchange(state_, next);
  // Notify with this change's own before and after: a listener may run another action, which
  // notifies for itself, and the rest of this round must not see its result as ours.
  notify(prev, next);
  // Writes state_ and not `next`: if a listener ran another action, state_ is already newer, and
  // writing `next` would put the older state last.
  persist();
}

void OmbrixViewerStore::notify(const StoreState& prev, const StoreState& next) {
  // A listener may subscribe, unsubscribe or call another action: work on a snapshot.
  auto snapshot = registry_->subscribers;
  // The snapshot keeps each subscriber alive during its call, and one added during the round first
  // hears of the following change. Rounds nest: if the first of two listeners turns state 1 into
  // 2, the second is told of 1 to 2 before it is told of 0 to 1.
  for (const auto& s : snapshot)
    if (s->alive) s->notify(prev, next);
}

void OmbrixViewerStore::persist() {
  if (persistence_) persistence_->write(state_);
}

// ---- document and engine ----

void OmbrixViewerStore::setModelInfo(Ref<ModelInfo> info) {
  change([&](StoreState& s) {
    // The variant belongs to the model it was chosen for.
    if (s.modelInfo != info) s.materialVariant = -1;
    // Moved only after the comparison above, which needs `info` intact.
    s.modelInfo = std::move(info);
  });
}
void OmbrixViewerStore::setModelInfo(std::optional<ModelInfo> info) {
  setModelInfo(info ? makeRef(std::move(*info)) : Ref<ModelInfo>{});
}
void OmbrixViewerStore::clearModel() {
  // Drops what belongs to the model, player state included. The loading flag, the error, the
  // recent lists and engineReady stay.
  change([&](StoreState& s) {
    const StoreState initial;
    s.modelInfo = nullptr;
    s.materialVariant = -1;
    s.hierarchy = nullptr;
    s.selection = initial.selection;
    s.animations = initial.animations;
    s.playerState = initial.playerState;
  });
}
void OmbrixViewerStore::setMaterialVariant(int variant) {
  change([&](StoreState& s) {
    const auto count = s.modelInfo ? s.modelInfo->materialVariants.size() : 0;
    // Valid indices run from 0 to count - 1, and anything else means no variant, -1. With three
    // names, 2 is kept while 3 and -5 become -1; without a model the count is 0, so the result is
    // -1 for any argument.
    s.materialVariant = variant >= 0 && static_cast<std::size_t>(variant) < count ? variant : -1;
  });
}
void OmbrixViewerStore::setHierarchy(Ref<Hierarchy> hierarchy) {
  change([&](StoreState& s) { s.hierarchy = std::move(hierarchy); });
}
void OmbrixViewerStore::setLoading(bool loading) {
  change([&](StoreState& s) { s.isLoading = loading; });
}
void OmbrixViewerStore::setError(std::optional<std::string> error) {
  change([&](StoreState& s) { s.error = std::move(error); });
}
void OmbrixViewerStore::addRecentFile(RecentFile file) {
  // The new entry goes first and an older one with the same path is left out, so reopening a file
  // moves it to the front under its new name. With ten entries, reopening the fourth keeps ten,
  // while a new path pushes the last one out.
  change([&](StoreState& s) {
    std::vector<RecentFile> list{file};
    for (const auto& f : *s.recentFiles)
      if (f.path != file.path && list.size() < kMaxRecentFiles) list.push_back(f);
    s.recentFiles = makeRef(std::move(list));
  });
}
void OmbrixViewerStore::addRecentFolder(std::string folder) {
  // Same scheme as addRecentFile, with the folder text itself as identity and five places.
  change([&](StoreState& s) {
    std::vector<std::string> list{folder};
    for (const auto& f : *s.recentFolders)
      if (f != folder && list.size() < kMaxRecentFolders) list.push_back(f);
    s.recentFolders = makeRef(std::move(list));
  });
}
void OmbrixViewerStore::clearRecentFiles() {
  change([&](StoreState& s) { s.recentFiles = makeRef(std::vector<RecentFile>{}); });
}
void OmbrixViewerStore::setEngineReady(bool ready) {
  change([&](StoreState& s) { s.engineReady = ready; });
}
void OmbrixViewerStore::reset() {
  change([&](StoreState& s) {
    const StoreState initial;
    s.modelInfo = nullptr;
    s.materialVariant = -1;
    s.hierarchy = nullptr;
    s.isLoading = false;
    s.error.reset();
    s.recentFiles = initial.recentFiles;
    s.selection = initial.selection;
    s.animations = initial.animations;
    s.engineReady = false;
  });
}

// ---- selection ----

void OmbrixViewerStore::select(const std::string& id, bool additive) {
  editRecord(&StoreState::selection, [&](Selection& sel) {
    auto& ids = sel.selectedIds;
    if (!additive) {
      ids = {id};
      sel.lastSelectedId = id;
    } else if (!contains(ids, id)) {
      ids.push_back(id);
      sel.lastSelectedId = id;
    } else {
      // The id that stood second to last before the toggle (possibly the removed one).
      sel.lastSelectedId =
          ids.size() >= 2 ? std::optional<std::string>(ids[ids.size() - 2]) : std::nullopt;
      // Removed only after the read above, which counts positions in the list before the toggle:
      // with a, b, c selected, toggling c off makes b the last selected.
      std::erase(ids, id);
    }
  });
}
void OmbrixViewerStore::deselect(const std::string& id) {
  editRecord(&StoreState::selection, [&](Selection& sel) {
    if (sel.lastSelectedId == id)
      sel.lastSelectedId = sel.selectedIds.empty()
                               ? std::nullopt
                               : std::optional<std::string>(sel.selectedIds.front());
    std::erase(sel.selectedIds, id);
  });
}
void OmbrixViewerStore::clearSelection() {
  // The hovered and focused ids are independent of the selection and stay.
  editRecord(&StoreState::selection, [](Selection& sel) {
    sel.selectedIds.clear();
    sel.lastSelectedId.reset();
  });
}
void OmbrixViewerStore::setHovered(std::optional<std::string> id) {
  editRecord(&StoreState::selection, [&](Selection& sel) { sel.hoveredId = std::move(id); });
}
void OmbrixViewerStore::setFocused(std::optional<std::string> id) {
  editRecord(&StoreState::selection, [&](Selection& sel) { sel.focusedId = std::move(id); });
}
void OmbrixViewerStore::selectAll() {
  change([&](StoreState& s) {
    // Without a hierarchy the selection stays as it is; a hierarchy with no meshes empties it.
    if (!s.hierarchy) return;
    s.selection = edited(s.selection, [&](Selection& sel) {
      sel.selectedIds.clear();
      for (const auto& m : s.hierarchy->meshes) sel.selectedIds.push_back(m.id);
      sel.lastSelectedId = sel.selectedIds.empty()
                               ? std::nullopt
                               : std::optional<std::string>(sel.selectedIds.back());
    });
  });
}
void OmbrixViewerStore::invertSelection() {
  change([&](StoreState& s) {
    if (!s.hierarchy) return;
    s.selection = edited(s.selection, [&](Selection& sel) {
      // Collected in a separate list because the test still reads the old selection. With meshes
      // a, b, c and b selected, the result is a, c with c as the last selected. Selected ids that
      // are not meshes of the hierarchy drop out.
      std::vector<std::string> inverted;
      for (const auto& m : s.hierarchy->meshes)
        if (!contains(sel.selectedIds, m.id)) inverted.push_back(m.id);
      sel.selectedIds = std::move(inverted);
      sel.lastSelectedId = sel.selectedIds.empty()
                               ? std::nullopt
                               : std::optional<std::string>(sel.selectedIds.back());
    });
  });
}

// ---- camera and bookmarks ----

void OmbrixViewerStore::setCameraState(const CameraStatePatch& patch) {
  editRecord(&StoreState::cameraState, [&](CameraState& record) { applyPatch(record, patch); });
}
void OmbrixViewerStore::applyPreset(std::string_view name) {
  // An unknown name yields the "iso" row, so the camera turns there and does not stay put. Only
  // the two angles change; radius, target and projection are kept.
  const ViewPreset& preset = viewPreset(name);
  editRecord(&StoreState::cameraState, [&](CameraState& c) {
    c.alpha = preset.alpha;
    c.beta = preset.beta;
  });
}
void OmbrixViewerStore::toggleOrthographic() {
  editRecord(&StoreState::cameraState,
             [](CameraState& c) { c.isOrthographic = !c.isOrthographic; });
}
void OmbrixViewerStore::addBookmark(std::string name, std::optional<std::string> thumbnail) {
  // Read once so that the id and createdAt agree: a reading of 1500 gives "bookmark-1500" and
  // 1500.
  const std::int64_t now = clock_();
  editRecord(&StoreState::bookmarks, [&](std::vector<CameraBookmark>& list) {
    // state_ is still the state before this change, as change swaps the new one in after the edit,
    // so this copies the camera as it is now.
    list.push_back({"bookmark-" + std::to_string(now), std::move(name), *state_.cameraState,
                    std::move(thumbnail), now});
  });
}
void OmbrixViewerStore::removeBookmark(std::string_view id) {
  editRecord(&StoreState::bookmarks, [&](std::vector<CameraBookmark>& list) {
    std::erase_if(list, [&](const CameraBookmark& b) { return b.id == id; });
  });
}
void OmbrixViewerStore::applyBookmark(std::string_view id) {
  change([&](StoreState& s) {
    for (const auto& b : *s.bookmarks)
      if (b.id == id) {
        // The camera gets its own copy, so later camera edits do not alter the bookmark. An
        // unknown id leaves the camera alone.
        s.cameraState = makeRef(b.state);
        return;
      }
  });
}
void OmbrixViewerStore::updateSettings(const CameraSettingsPatch& patch) {
  editRecord(&StoreState::settings, [&](CameraSettings& record) { applyPatch(record, patch); });
}

// ---- animation player ----

void OmbrixViewerStore::setAnimations(std::vector<AnimationClip> clips) {
  change([&](StoreState& s) {
    s.animations = makeRef(std::move(clips));
    // The whole player state returns to its defaults, so index 0 is selected and the loop mode,
    // speed and direction chosen for the previous clips are dropped.
    s.playerState = StoreState{}.playerState;
  });
}
void OmbrixViewerStore::selectAnimation(int index) {
  editRecord(&StoreState::playerState, [&](AnimationPlayerState& p) {
    // Stored unchecked; moveSelectedClipFrame tests the range before it uses the index.
    p.selectedIndex = index;
    p.isPlaying = false;
  });
}
void OmbrixViewerStore::stepFrame(double delta) {
  moveSelectedClipFrame(delta, true);
}
void OmbrixViewerStore::goToFrame(double frame) {
  moveSelectedClipFrame(frame, false);
}

void OmbrixViewerStore::moveSelectedClipFrame(double value, bool relative) {
  change([&](StoreState& s) {
    const int index = s.playerState->selectedIndex;
    // The sign is tested first, so the cast only sees non-negative values. With no clips at all,
    // index 0 is out of range too.
    if (index < 0 || static_cast<std::size_t>(index) >= s.animations->size()) return;
    s.animations = edited(s.animations, [&](std::vector<AnimationClip>& clips) {
      AnimationClip& clip = clips[static_cast<std::size_t>(index)];
      const double lower = clip.actualStart.value_or(0);
      const double upper = clip.actualEnd.value_or(clip.totalFrames);
      // A clip with no current frame steps from its start. With a range of 10 to 50, a step of 5
      // then gives 15; from frame 48 the same step gives 53, held to 50, and going to frame 3
      // gives 10.
      const double base = clip.currentFrame ? *clip.currentFrame : clip.actualStart.value_or(0);
      const double target = relative ? base + value : value;
      clip.currentFrame = std::max(lower, std::min(upper, target));  // lower wins when crossed
      // Counted even if the clamped frame is the same as before, so that the clip compares unequal
      // to its old copy and the move is not mistaken for no change.
      ++clip.frameMoves;
    });
  });
}

// ---- visualization ----

void OmbrixViewerStore::setViewMode(std::string mode) {
  editRecord(&StoreState::visualization, [&](Visualization& v) {
    // Tested before `mode` is moved away below. The overlay flag is not restored when the mode
    // later leaves "wireframe".
    if (mode == "wireframe") v.showWireframeOverlay = false;
    v.viewMode = std::move(mode);
  });
}

void OmbrixViewerStore::setIsolateSelection(bool isolate) {
  editRecord(&StoreState::visualization, [&](Visualization& v) {
    v.isolateSelection = isolate;
    // Hiding depends on isolation, so ending isolation ends it as well; starting isolation leaves
    // the flag as it was.
    if (!isolate) v.hideUnselected = false;
  });
}
void OmbrixViewerStore::updateOverlaySettings(const OverlaySettingsPatch& patch) {
  editRecord(&StoreState::overlaySettings,
             [&](OverlaySettings& record) { applyPatch(record, patch); });
}

// ---- environment ----

void OmbrixViewerStore::setPreset(std::string preset) {
  editRecord(&StoreState::environment, [&](Environment& e) {
    // The name is stored even if the table has no such row. "studio" also brings background
    // #2d2d32, ambient 1, directional 1.2, exposure 1.1 and contrast 1, while "custom" changes
    // nothing but the name.
    e.preset = preset;
    if (const EnvironmentPreset* row = environmentPreset(preset)) {
      e.backgroundColor = std::string(row->backgroundColor);
      e.ambientIntensity = row->ambientIntensity;
      e.directionalIntensity = row->directionalIntensity;
      e.exposure = row->exposure;
      e.contrast = row->contrast;
    }
  });
}
void OmbrixViewerStore::setHDRI(std::optional<std::string> hdri) {
  editRecord(&StoreState::environment, [&](Environment& e) {
    // "custom" has no row in the preset table, so the colour and light values in force remain.
    // Removing the image keeps the preset name.
    if (hdri) e.preset = "custom";
    e.hdri = std::move(hdri);
  });
}
void OmbrixViewerStore::setHDRIRotation(double degrees) {
  // The remainder of a truncated division, sign of the argument: 370 -> 10, -400 -> -40.
  editRecord(&StoreState::environment,
             [&](Environment& e) { e.hdriRotation = std::fmod(degrees, 360.0); });
}
void OmbrixViewerStore::setBloomIntensity(double intensity) {
  editRecord(&StoreState::environment,
             [&](Environment& e) { e.bloomIntensity = clampZeroToTwo(intensity); });
}
void OmbrixViewerStore::setVignetteWeight(double weight) {
  editRecord(&StoreState::environment,
             [&](Environment& e) { e.vignetteWeight = clampZeroToTwo(weight); });
}
void OmbrixViewerStore::setBackgroundColor(std::string color) {
  editRecord(&StoreState::environment, [&](Environment& e) {
    e.backgroundColor = std::move(color);
    e.preset = "custom";
  });
}

// ---- layout ----

void OmbrixViewerStore::toggleFullscreen() {
  editRecord(&StoreState::ui, [](UiLayout& u) { u.fullscreen = !u.fullscreen; });
}
void OmbrixViewerStore::setPanelConfig(const std::string& id, const PanelConfigPatch& p) {
  editRecord(&StoreState::ui, [&](UiLayout& u) {
    auto it = std::find_if(u.panels.begin(), u.panels.end(),
                           [&](const PanelConfig& c) { return c.id == id; });
    // insert may reallocate the vector, so the iterator it returns replaces the old one. The new
    // panel starts with only its id set, and the patch then fills in the rest.
    if (it == u.panels.end()) it = u.panels.insert(u.panels.end(), PanelConfig{id});
    // Only fields present in the patch are copied, so a patch can change a value but cannot return
    // it to unset.
    if (p.visible) it->visible = p.visible;
    if (p.collapsed) it->collapsed = p.collapsed;
    if (p.size) it->size = p.size;
    if (p.minSize) it->minSize = p.minSize;
    if (p.maxSize) it->maxSize = p.maxSize;
  });
}

// ---- preferences ----

void OmbrixViewerStore::setUiScale(int percent) {
  // A value outside the choices is ignored before any change starts, so nobody is notified and
  // nothing is written: 125 is taken, 110 is not.
  if (std::find(std::begin(kUiScaleChoices), std::end(kUiScaleChoices), percent) ==
      std::end(kUiScaleChoices))
    return;
  editRecord(&StoreState::preferences, [&](Preferences& p) { p.uiScale = percent; });
}

void OmbrixViewerStore::setAntiAliasSamples(int samples) {
  // Same rule as setUiScale; 0 is a listed choice and switches anti-aliasing off.
  if (std::find(std::begin(kAntiAliasChoices), std::end(kAntiAliasChoices), samples) ==
      std::end(kAntiAliasChoices))
    return;
  editRecord(&StoreState::preferences, [&](Preferences& p) { p.antiAliasSamples = samples; });
}

void OmbrixViewerStore::resetSettings() {
  change([](StoreState& s) {
    const StoreState defaults;
    // Leaving full screen is the window's business, not a setting's.
    const bool fullscreen = s.ui->fullscreen;
// Expands to one assignment for each member in the stored list. The full-screen flag is read
// before these and put back after them, because they may replace `ui`.
#define OMBRIX_RESET(member) s.member = defaults.member;
    OMBRIX_STORED_MEMBERS(OMBRIX_RESET)
#undef OMBRIX_RESET
    s.ui = edited(s.ui, [&](UiLayout& u) { u.fullscreen = fullscreen; });
  });
}

// ---- the actions that their list says how to write, and the bundles ----

#define OMBRIX_DEFINE_ACTION(name, parameters)
// `value` is moved from inside the edit, which relies on change and edited running the edit
// exactly once.
#define OMBRIX_DEFINE_SET(name, record, field)                                     \
  void OmbrixViewerStore::name(OMBRIX_FIELD_TYPE(record, field) value) {           \
    editRecord(&StoreState::record, [&](auto& r) { r.field = std::move(value); }); \
  }
// A given value is set as it is; without one the field is flipped from its current value.
#define OMBRIX_DEFINE_TOGGLE(name, record, field)                                           \
  void OmbrixViewerStore::name(std::optional<bool> value) {                                 \
    editRecord(&StoreState::record, [&](auto& r) { r.field = value ? *value : !r.field; }); \
  }
// Plain actions expand to nothing, so their bodies must be written by hand above. Setters and
// toggles get theirs from the list entry alone.
#define OMBRIX_DEFINE_ACTIONS(Type, accessor, LIST) \
  LIST(OMBRIX_DEFINE_ACTION, OMBRIX_DEFINE_SET, OMBRIX_DEFINE_TOGGLE)
OMBRIX_ACTION_BUNDLES(OMBRIX_DEFINE_ACTIONS)
#undef OMBRIX_DEFINE_ACTIONS
#undef OMBRIX_DEFINE_TOGGLE
#undef OMBRIX_DEFINE_SET
#undef OMBRIX_DEFINE_ACTION

void OmbrixViewerStore::buildBundles() {
  // Each member forwards to the store's action of the same name.
#define OMBRIX_BIND(name, ...) \
  bundle.name = [this](auto&&... args) { name(std::forward<decltype(args)>(args)...); };
// The braces give each bundle its own `bundle` reference for OMBRIX_BIND to assign through. All
// three kinds of entry are bound alike; the variadic part of OMBRIX_BIND swallows the parameters
// or the record and field that follow the name.
#define OMBRIX_BUILD_BUNDLE(Type, accessor, LIST) \
  {                                               \
    Type& bundle = accessor##_;                   \
    LIST(OMBRIX_BIND, OMBRIX_BIND, OMBRIX_BIND)   \
  }
  // The lambdas capture `this`, so the bundles are valid only while this store object exists at
  // its address. Being generic, they leave the choice between overloads, such as the two
  // setModelInfo, to the argument types of the call.
  OMBRIX_ACTION_BUNDLES(OMBRIX_BUILD_BUNDLE)
#undef OMBRIX_BUILD_BUNDLE
#undef OMBRIX_BIND
}

}  // namespace ombrix
