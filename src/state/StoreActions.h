// The store's actions for every slice that hands out an action bundle, listed once per slice.
// The store's member functions, the bundles' members and the code that fills the bundles are
// all expanded from these lists, so an action is added in one line (and its body, unless the
// line says how to write it).
//
// Each list takes three macros, one per kind of entry:
//   ACTION(name, (parameters))  an action whose body is written in OmbrixViewerStore.cpp;
//   SET(name, record, field)    `field` of the store record `record` takes the argument;
//   TOGGLE(name, record, field) the flag takes the argument, or flips when none is given.
// The order of a list is the order of its bundle's members.
//
// A bundle is a fixed set of actions handed to a component in one piece. The store builds each
// bundle once; tests of a component may build their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/StoreState.h"

// The type of `field` in the store record `record`.
#define OMBRIX_FIELD_TYPE(record, field) \
  decltype(std::declval<const ::ombrix::StoreState&>().record->field)

#define OMBRIX_DOCUMENT_ACTIONS(ACTION, SET, TOGGLE)   \
  ACTION(setModelInfo, (Ref<ModelInfo> info))          \
  ACTION(setHierarchy, (Ref<Hierarchy> hierarchy))     \
  ACTION(setLoading, (bool loading))                   \
  ACTION(setError, (std::optional<std::string> error)) \
  ACTION(addRecentFile, (RecentFile file))             \
  ACTION(clearRecentFiles, ())                         \
  ACTION(addRecentFolder, (std::string folder))        \
  ACTION(setMaterialVariant, (int variant))

#define OMBRIX_ANIMATION_ACTIONS(ACTION, SET, TOGGLE)       \
  ACTION(setAnimations, (std::vector<AnimationClip> clips)) \
  ACTION(selectAnimation, (int index))                      \
  SET(setPlaying, playerState, isPlaying)                   \
  SET(setLoopMode, playerState, loopMode)                   \
  SET(setSpeed, playerState, speed)                         \
  SET(setReversed, playerState, isReversed)                 \
  ACTION(stepFrame, (double delta))                         \
  ACTION(goToFrame, (double frame))                         \
  SET(setSoloedBone, playerState, soloedBone)

#define OMBRIX_VISUALIZATION_ACTIONS(ACTION, SET, TOGGLE)             \
  ACTION(setViewMode, (std::string mode))                             \
  TOGGLE(toggleGrid, visualization, showGrid)                         \
  TOGGLE(toggleAxes, visualization, showAxes)                         \
  TOGGLE(toggleBounds, visualization, showBounds)                     \
  TOGGLE(toggleSkeleton, visualization, showSkeleton)                 \
  TOGGLE(toggleNormals, visualization, showNormals)                   \
  TOGGLE(togglePivots, visualization, showPivots)                     \
  TOGGLE(toggleBackfaceCulling, visualization, backfaceCulling)       \
  TOGGLE(toggleWireframeOverlay, visualization, showWireframeOverlay) \
  SET(setGridSize, visualization, gridSize)                           \
  ACTION(setIsolateSelection, (bool isolate))                         \
  SET(setHideUnselected, visualization, hideUnselected)               \
  ACTION(updateOverlaySettings, (const OverlaySettingsPatch& patch))

#define OMBRIX_ENVIRONMENT_ACTIONS(ACTION, SET, TOGGLE)             \
  ACTION(setPreset, (std::string preset))                           \
  ACTION(setHDRI, (std::optional<std::string> hdri))                \
  ACTION(setHDRIRotation, (double degrees))                         \
  TOGGLE(toggleSkybox, environment, showSkybox)                     \
  ACTION(setBackgroundColor, (std::string color))                   \
  SET(setBackgroundTransparent, environment, backgroundTransparent) \
  SET(setExposure, environment, exposure)                           \
  SET(setContrast, environment, contrast)                           \
  SET(setToneMapping, environment, toneMapping)                     \
  TOGGLE(toggleBloom, environment, bloomEnabled)                    \
  ACTION(setBloomIntensity, (double intensity))                     \
  TOGGLE(toggleVignette, environment, vignetteEnabled)              \
  ACTION(setVignetteWeight, (double weight))                        \
  TOGGLE(toggleSceneLights, environment, sceneLights)

#define OMBRIX_LAYOUT_ACTIONS(ACTION, SET, TOGGLE)       \
  TOGGLE(toggleLeftPanel, ui, leftPanelVisible)          \
  TOGGLE(toggleBottomPanel, ui, bottomPanelVisible)      \
  TOGGLE(toggleRightPanel, ui, rightPanelVisible)        \
  SET(setLeftPanelSize, ui, leftPanelSize)               \
  SET(setBottomPanelSize, ui, bottomPanelSize)           \
  SET(setRightPanelSize, ui, rightPanelSize)             \
  SET(setBottomPanelMinimized, ui, bottomPanelMinimized) \
  SET(setInspectorTab, ui, inspectorTab)                 \
  ACTION(toggleFullscreen, ())                           \
  ACTION(setPanelConfig, (const std::string& id, const PanelConfigPatch& patch))

// A value that is not one of the field's choices is ignored. Resetting puts every stored record
// and list back at its defaults; only the window's full-screen state stays as it is.
#define OMBRIX_PREFERENCES_ACTIONS(ACTION, SET, TOGGLE) \
  ACTION(setUiScale, (int percent))                     \
  ACTION(setAntiAliasSamples, (int samples))            \
  ACTION(resetSettings, ())

// Every list above, with the bundle it fills: BUNDLE(Type, accessor, LIST).
#define OMBRIX_ACTION_BUNDLES(BUNDLE)                                              \
  BUNDLE(DocumentActions, documentActions, OMBRIX_DOCUMENT_ACTIONS)                \
  BUNDLE(AnimationActions, animationActions, OMBRIX_ANIMATION_ACTIONS)             \
  BUNDLE(VisualizationActions, visualizationActions, OMBRIX_VISUALIZATION_ACTIONS) \
  BUNDLE(EnvironmentActions, environmentActions, OMBRIX_ENVIRONMENT_ACTIONS)       \
  BUNDLE(LayoutActions, layoutActions, OMBRIX_LAYOUT_ACTIONS)                      \
  BUNDLE(PreferencesActions, preferencesActions, OMBRIX_PREFERENCES_ACTIONS)

namespace ombrix {

using Toggle = std::function<void(std::optional<bool>)>;

#define OMBRIX_BUNDLE_ACTION(name, parameters) std::function<void parameters> name;
#define OMBRIX_BUNDLE_SET(name, record, field) \
  std::function<void(OMBRIX_FIELD_TYPE(record, field))> name;
#define OMBRIX_BUNDLE_TOGGLE(name, record, field) Toggle name;
#define OMBRIX_BUNDLE_STRUCT(Type, accessor, LIST)                      \
  struct Type {                                                         \
    LIST(OMBRIX_BUNDLE_ACTION, OMBRIX_BUNDLE_SET, OMBRIX_BUNDLE_TOGGLE) \
  };

OMBRIX_ACTION_BUNDLES(OMBRIX_BUNDLE_STRUCT)

#undef OMBRIX_BUNDLE_STRUCT
#undef OMBRIX_BUNDLE_TOGGLE
#undef OMBRIX_BUNDLE_SET
#undef OMBRIX_BUNDLE_ACTION

}  // namespace ombrix
