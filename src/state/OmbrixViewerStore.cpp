#include "state/OmbrixViewerStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "state/SettingsPersistence.h"

namespace ombrix {
namespace {

// Copy of a record with `edit` applied; the caller's state takes it in place of the old one.
template <class T, class Edit>
Ref<T> edited(const Ref<T>& record, Edit&& edit) {
  T copy = *record;
  edit(copy);
  return makeRef(std::move(copy));
}

bool flip(bool current, std::optional<bool> value) {
  return value ? *value : !current;
}

double clampUnitRange(double value) {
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
  std::weak_ptr<Registry> weakRegistry = registry_;
  std::weak_ptr<Subscriber> weakSubscriber = subscriber;
  return Subscription([weakRegistry, weakSubscriber] {
    auto sub = weakSubscriber.lock();
    if (!sub) return;
    sub->alive = false;
    if (auto registry = weakRegistry.lock())
      std::erase_if(registry->subscribers, [&](const auto& s) { return s == sub; });
  });
}

template <class R, class V>
void OmbrixViewerStore::setField(Ref<R> StoreState::*record, V R::*field, V value) {
  change([&](StoreState& s) {
    s.*record = edited(s.*record, [&](R& r) { r.*field = std::move(value); });
  });
}

template <class R>
void OmbrixViewerStore::toggleField(Ref<R> StoreState::*record, bool R::*field,
                                    std::optional<bool> value) {
  change([&](StoreState& s) {
    s.*record = edited(s.*record, [&](R& r) { r.*field = flip(r.*field, value); });
  });
}

template <class Compute>
void OmbrixViewerStore::change(Compute&& compute) {
  StoreState next = state_;
  compute(next);
  next.keepUnchangedFrom(state_);
  StoreState prev = std::exchange(state_, next);
  // Notify with this change's own before and after: a listener may run another action, which
  // notifies for itself, and the rest of this round must not see its result as ours.
  notify(prev, next);
  persist();
}

void OmbrixViewerStore::notify(const StoreState& prev, const StoreState& next) {
  // A listener may subscribe, unsubscribe or call another action: work on a snapshot.
  auto snapshot = registry_->subscribers;
  for (const auto& s : snapshot)
    if (s->alive) s->notify(prev, next);
}

void OmbrixViewerStore::persist() {
  if (persistence_) persistence_->write(state_);
}

// ---- document and engine ----

void OmbrixViewerStore::setModelInfo(Ref<ModelInfo> info) {
  change([&](StoreState& s) { s.modelInfo = std::move(info); });
}
void OmbrixViewerStore::setModelInfo(std::optional<ModelInfo> info) {
  setModelInfo(info ? makeRef(std::move(*info)) : Ref<ModelInfo>{});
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
  change([&](StoreState& s) {
    std::vector<RecentFile> list{file};
    for (const auto& f : *s.recentFiles)
      if (f.path != file.path && list.size() < kMaxRecentFiles) list.push_back(f);
    s.recentFiles = makeRef(std::move(list));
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
  change([&](StoreState& s) {
    s.selection = edited(s.selection, [&](Selection& sel) {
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
        std::erase(ids, id);
      }
    });
  });
}
void OmbrixViewerStore::deselect(const std::string& id) {
  change([&](StoreState& s) {
    s.selection = edited(s.selection, [&](Selection& sel) {
      if (sel.lastSelectedId == id)
        sel.lastSelectedId = sel.selectedIds.empty()
                                 ? std::nullopt
                                 : std::optional<std::string>(sel.selectedIds.front());
      std::erase(sel.selectedIds, id);
    });
  });
}
void OmbrixViewerStore::clearSelection() {
  change([&](StoreState& s) {
    s.selection = edited(s.selection, [](Selection& sel) {
      sel.selectedIds.clear();
      sel.lastSelectedId.reset();
    });
  });
}
void OmbrixViewerStore::setHovered(std::optional<std::string> id) {
  change([&](StoreState& s) {
    s.selection = edited(s.selection, [&](Selection& sel) { sel.hoveredId = std::move(id); });
  });
}
void OmbrixViewerStore::setFocused(std::optional<std::string> id) {
  change([&](StoreState& s) {
    s.selection = edited(s.selection, [&](Selection& sel) { sel.focusedId = std::move(id); });
  });
}
void OmbrixViewerStore::selectAll() {
  change([&](StoreState& s) {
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

void OmbrixViewerStore::setCameraState(const CameraStatePatch& p) {
  change([&](StoreState& s) {
    s.cameraState = edited(s.cameraState, [&](CameraState& c) {
      if (p.alpha) c.alpha = *p.alpha;
      if (p.beta) c.beta = *p.beta;
      if (p.radius) c.radius = *p.radius;
      if (p.target) c.target = *p.target;
      if (p.fov) c.fov = *p.fov;
      if (p.isOrthographic) c.isOrthographic = *p.isOrthographic;
      if (p.orthoSize) c.orthoSize = *p.orthoSize;
    });
  });
}
void OmbrixViewerStore::applyPreset(std::string_view name) {
  const ViewPreset& preset = viewPreset(name);
  change([&](StoreState& s) {
    s.cameraState = edited(s.cameraState, [&](CameraState& c) {
      c.alpha = preset.alpha;
      c.beta = preset.beta;
    });
  });
}
void OmbrixViewerStore::toggleOrthographic() {
  change([&](StoreState& s) {
    s.cameraState =
        edited(s.cameraState, [](CameraState& c) { c.isOrthographic = !c.isOrthographic; });
  });
}
void OmbrixViewerStore::addBookmark(std::string name, std::optional<std::string> thumbnail) {
  const std::int64_t now = clock_();
  change([&](StoreState& s) {
    s.bookmarks = edited(s.bookmarks, [&](std::vector<CameraBookmark>& list) {
      list.push_back({"bookmark-" + std::to_string(now), std::move(name), *s.cameraState,
                      std::move(thumbnail), now});
    });
  });
}
void OmbrixViewerStore::removeBookmark(std::string_view id) {
  change([&](StoreState& s) {
    s.bookmarks = edited(s.bookmarks, [&](std::vector<CameraBookmark>& list) {
      std::erase_if(list, [&](const CameraBookmark& b) { return b.id == id; });
    });
  });
}
void OmbrixViewerStore::applyBookmark(std::string_view id) {
  change([&](StoreState& s) {
    for (const auto& b : *s.bookmarks)
      if (b.id == id) {
        s.cameraState = makeRef(b.state);
        return;
      }
  });
}
void OmbrixViewerStore::updateSettings(const CameraSettingsPatch& p) {
  change([&](StoreState& s) {
    s.settings = edited(s.settings, [&](CameraSettings& c) {
      if (p.panningSensibility) c.panningSensibility = *p.panningSensibility;
      if (p.wheelPrecision) c.wheelPrecision = *p.wheelPrecision;
      if (p.inertia) c.inertia = *p.inertia;
      if (p.lowerRadiusLimit) c.lowerRadiusLimit = *p.lowerRadiusLimit;
      if (p.upperRadiusLimit) c.upperRadiusLimit = *p.upperRadiusLimit;
    });
  });
}

// ---- animation player ----

void OmbrixViewerStore::setAnimations(std::vector<AnimationClip> clips) {
  change([&](StoreState& s) {
    s.animations = makeRef(std::move(clips));
    s.playerState = StoreState{}.playerState;
  });
}
void OmbrixViewerStore::selectAnimation(int index) {
  change([&](StoreState& s) {
    s.playerState = edited(s.playerState, [&](AnimationPlayerState& p) {
      p.selectedIndex = index;
      p.isPlaying = false;
    });
  });
}
void OmbrixViewerStore::setPlaying(bool playing) {
  change([&](StoreState& s) {
    s.playerState = edited(s.playerState, [&](AnimationPlayerState& p) { p.isPlaying = playing; });
  });
}
void OmbrixViewerStore::setLoopMode(std::string mode) {
  change([&](StoreState& s) {
    s.playerState =
        edited(s.playerState, [&](AnimationPlayerState& p) { p.loopMode = std::move(mode); });
  });
}
void OmbrixViewerStore::setSpeed(double speed) {
  change([&](StoreState& s) {
    s.playerState = edited(s.playerState, [&](AnimationPlayerState& p) { p.speed = speed; });
  });
}
void OmbrixViewerStore::setReversed(bool reversed) {
  change([&](StoreState& s) {
    s.playerState =
        edited(s.playerState, [&](AnimationPlayerState& p) { p.isReversed = reversed; });
  });
}
void OmbrixViewerStore::setSoloedBone(std::optional<std::string> bone) {
  change([&](StoreState& s) {
    s.playerState =
        edited(s.playerState, [&](AnimationPlayerState& p) { p.soloedBone = std::move(bone); });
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
    if (index < 0 || static_cast<std::size_t>(index) >= s.animations->size()) return;
    s.animations = edited(s.animations, [&](std::vector<AnimationClip>& clips) {
      AnimationClip& clip = clips[static_cast<std::size_t>(index)];
      const double lower = clip.actualStart.value_or(0);
      const double upper = clip.actualEnd.value_or(clip.totalFrames);
      const double base = clip.currentFrame ? *clip.currentFrame : clip.actualStart.value_or(0);
      const double target = relative ? base + value : value;
      clip.currentFrame = std::max(lower, std::min(upper, target));  // lower wins when crossed
    });
  });
}

// ---- visualization ----

void OmbrixViewerStore::setViewMode(std::string mode) {
  change([&](StoreState& s) {
    s.visualization = edited(s.visualization, [&](Visualization& v) {
      if (mode == "wireframe") v.showWireframeOverlay = false;
      v.viewMode = std::move(mode);
    });
  });
}

void OmbrixViewerStore::toggleGrid(std::optional<bool> value) {
  toggleField(&StoreState::visualization, &Visualization::showGrid, value);
}
void OmbrixViewerStore::toggleAxes(std::optional<bool> value) {
  toggleField(&StoreState::visualization, &Visualization::showAxes, value);
}
void OmbrixViewerStore::toggleBounds(std::optional<bool> value) {
  toggleField(&StoreState::visualization, &Visualization::showBounds, value);
}
void OmbrixViewerStore::toggleSkeleton(std::optional<bool> value) {
  toggleField(&StoreState::visualization, &Visualization::showSkeleton, value);
}
void OmbrixViewerStore::toggleBackfaceCulling(std::optional<bool> value) {
  toggleField(&StoreState::visualization, &Visualization::backfaceCulling, value);
}
void OmbrixViewerStore::toggleSkybox(std::optional<bool> value) {
  toggleField(&StoreState::environment, &Environment::showSkybox, value);
}
void OmbrixViewerStore::toggleBloom(std::optional<bool> value) {
  toggleField(&StoreState::environment, &Environment::bloomEnabled, value);
}
void OmbrixViewerStore::toggleVignette(std::optional<bool> value) {
  toggleField(&StoreState::environment, &Environment::vignetteEnabled, value);
}
void OmbrixViewerStore::toggleLeftPanel(std::optional<bool> value) {
  toggleField(&StoreState::ui, &UiLayout::leftPanelVisible, value);
}
void OmbrixViewerStore::toggleBottomPanel(std::optional<bool> value) {
  toggleField(&StoreState::ui, &UiLayout::bottomPanelVisible, value);
}
void OmbrixViewerStore::toggleRightPanel(std::optional<bool> value) {
  toggleField(&StoreState::ui, &UiLayout::rightPanelVisible, value);
}
void OmbrixViewerStore::setGridSize(int value) {
  setField(&StoreState::visualization, &Visualization::gridSize, value);
}
void OmbrixViewerStore::setBackgroundTransparent(bool value) {
  setField(&StoreState::environment, &Environment::backgroundTransparent, value);
}
void OmbrixViewerStore::setExposure(double value) {
  setField(&StoreState::environment, &Environment::exposure, value);
}
void OmbrixViewerStore::setContrast(double value) {
  setField(&StoreState::environment, &Environment::contrast, value);
}
void OmbrixViewerStore::setToneMapping(std::string value) {
  setField(&StoreState::environment, &Environment::toneMapping, std::move(value));
}
void OmbrixViewerStore::setBloomIntensity(double value) {
  setField(&StoreState::environment, &Environment::bloomIntensity, clampUnitRange(value));
}
void OmbrixViewerStore::setVignetteWeight(double value) {
  setField(&StoreState::environment, &Environment::vignetteWeight, clampUnitRange(value));
}
void OmbrixViewerStore::setHDRIRotation(double value) {
  // The remainder of a truncated division, sign of the argument: 370 -> 10, -400 -> -40.
  setField(&StoreState::environment, &Environment::hdriRotation, std::fmod(value, 360.0));
}
void OmbrixViewerStore::setLeftPanelSize(int value) {
  setField(&StoreState::ui, &UiLayout::leftPanelSize, value);
}
void OmbrixViewerStore::setBottomPanelSize(int value) {
  setField(&StoreState::ui, &UiLayout::bottomPanelSize, value);
}
void OmbrixViewerStore::setRightPanelSize(int value) {
  setField(&StoreState::ui, &UiLayout::rightPanelSize, value);
}
void OmbrixViewerStore::setBottomPanelMinimized(bool value) {
  setField(&StoreState::ui, &UiLayout::bottomPanelMinimized, value);
}
void OmbrixViewerStore::setInspectorTab(std::string value) {
  setField(&StoreState::ui, &UiLayout::inspectorTab, std::move(value));
}

void OmbrixViewerStore::setIsolateSelection(bool isolate) {
  change([&](StoreState& s) {
    s.visualization = edited(s.visualization, [&](Visualization& v) {
      v.isolateSelection = isolate;
      if (!isolate) v.hideUnselected = false;
    });
  });
}
void OmbrixViewerStore::updateOverlaySettings(const OverlaySettingsPatch& p) {
  change([&](StoreState& s) {
    s.overlaySettings = edited(s.overlaySettings, [&](OverlaySettings& o) {
      if (p.gridOpacity) o.gridOpacity = *p.gridOpacity;
      if (p.gridColor) o.gridColor = *p.gridColor;
      if (p.axisLength) o.axisLength = *p.axisLength;
      if (p.boundingBoxColor) o.boundingBoxColor = *p.boundingBoxColor;
      if (p.skeletonColor) o.skeletonColor = *p.skeletonColor;
      if (p.normalLength) o.normalLength = *p.normalLength;
      if (p.normalColor) o.normalColor = *p.normalColor;
    });
  });
}

// ---- environment ----

void OmbrixViewerStore::setPreset(std::string preset) {
  change([&](StoreState& s) {
    s.environment = edited(s.environment, [&](Environment& e) {
      e.preset = preset;
      if (const EnvironmentPreset* row = environmentPreset(preset)) {
        e.backgroundColor = std::string(row->backgroundColor);
        e.ambientIntensity = row->ambientIntensity;
        e.directionalIntensity = row->directionalIntensity;
        e.exposure = row->exposure;
        e.contrast = row->contrast;
      }
    });
  });
}
void OmbrixViewerStore::setHDRI(std::optional<std::string> hdri) {
  change([&](StoreState& s) {
    s.environment = edited(s.environment, [&](Environment& e) {
      if (hdri) e.preset = "custom";
      e.hdri = std::move(hdri);
    });
  });
}
void OmbrixViewerStore::setBackgroundColor(std::string color) {
  change([&](StoreState& s) {
    s.environment = edited(s.environment, [&](Environment& e) {
      e.backgroundColor = std::move(color);
      e.preset = "custom";
    });
  });
}

// ---- layout ----

void OmbrixViewerStore::toggleFullscreen() {
  change([&](StoreState& s) {
    s.ui = edited(s.ui, [](UiLayout& u) { u.fullscreen = !u.fullscreen; });
  });
}
void OmbrixViewerStore::setPanelConfig(const std::string& id, const PanelConfigPatch& p) {
  change([&](StoreState& s) {
    s.ui = edited(s.ui, [&](UiLayout& u) {
      auto it = std::find_if(u.panels.begin(), u.panels.end(),
                             [&](const PanelConfig& c) { return c.id == id; });
      if (it == u.panels.end()) it = u.panels.insert(u.panels.end(), PanelConfig{id});
      if (p.visible) it->visible = p.visible;
      if (p.collapsed) it->collapsed = p.collapsed;
      if (p.size) it->size = p.size;
      if (p.minSize) it->minSize = p.minSize;
      if (p.maxSize) it->maxSize = p.maxSize;
    });
  });
}

// ---- bundles ----

void OmbrixViewerStore::buildBundles() {
  documentActions_ = {
      [this](Ref<ModelInfo> v) { setModelInfo(std::move(v)); },
      [this](Ref<Hierarchy> v) { setHierarchy(std::move(v)); },
      [this](bool v) { setLoading(v); },
      [this](std::optional<std::string> v) { setError(std::move(v)); },
      [this](RecentFile v) { addRecentFile(std::move(v)); },
      [this] { clearRecentFiles(); },
  };
  animationActions_ = {
      [this](std::vector<AnimationClip> v) { setAnimations(std::move(v)); },
      [this](int v) { selectAnimation(v); },
      [this](bool v) { setPlaying(v); },
      [this](std::string v) { setLoopMode(std::move(v)); },
      [this](double v) { setSpeed(v); },
      [this](bool v) { setReversed(v); },
      [this](double v) { stepFrame(v); },
      [this](double v) { goToFrame(v); },
      [this](std::optional<std::string> v) { setSoloedBone(std::move(v)); },
  };
  visualizationActions_ = {
      [this](std::string v) { setViewMode(std::move(v)); },
      [this](std::optional<bool> v) { toggleGrid(v); },
      [this](std::optional<bool> v) { toggleAxes(v); },
      [this](std::optional<bool> v) { toggleBounds(v); },
      [this](std::optional<bool> v) { toggleSkeleton(v); },
      [this](std::optional<bool> v) { toggleBackfaceCulling(v); },
      [this](int v) { setGridSize(v); },
      [this](bool v) { setIsolateSelection(v); },
      [this](const OverlaySettingsPatch& v) { updateOverlaySettings(v); },
  };
  environmentActions_ = {
      [this](std::string v) { setPreset(std::move(v)); },
      [this](std::optional<std::string> v) { setHDRI(std::move(v)); },
      [this](double v) { setHDRIRotation(v); },
      [this](std::optional<bool> v) { toggleSkybox(v); },
      [this](std::string v) { setBackgroundColor(std::move(v)); },
      [this](bool v) { setBackgroundTransparent(v); },
      [this](double v) { setExposure(v); },
      [this](double v) { setContrast(v); },
      [this](std::string v) { setToneMapping(std::move(v)); },
      [this](std::optional<bool> v) { toggleBloom(v); },
      [this](double v) { setBloomIntensity(v); },
      [this](std::optional<bool> v) { toggleVignette(v); },
      [this](double v) { setVignetteWeight(v); },
  };
  layoutActions_ = {
      [this](std::optional<bool> v) { toggleLeftPanel(v); },
      [this](std::optional<bool> v) { toggleBottomPanel(v); },
      [this](std::optional<bool> v) { toggleRightPanel(v); },
      [this](int v) { setLeftPanelSize(v); },
      [this](int v) { setBottomPanelSize(v); },
      [this](int v) { setRightPanelSize(v); },
      [this](bool v) { setBottomPanelMinimized(v); },
      [this](std::string v) { setInspectorTab(std::move(v)); },
      [this] { toggleFullscreen(); },
      [this](const std::string& id, const PanelConfigPatch& v) { setPanelConfig(id, v); },
  };
}

}  // namespace ombrix
