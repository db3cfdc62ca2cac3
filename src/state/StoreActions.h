// Action bundles: fixed sets of store actions handed to a component in one piece. The store
// builds each bundle once; tests of a component may build their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/StoreState.h"

namespace ombrix {

struct DocumentActions {
  std::function<void(Ref<ModelInfo>)> setModelInfo;
  std::function<void(Ref<Hierarchy>)> setHierarchy;
  std::function<void(bool)> setLoading;
  std::function<void(std::optional<std::string>)> setError;
  std::function<void(RecentFile)> addRecentFile;
  std::function<void()> clearRecentFiles;
};

struct AnimationActions {
  std::function<void(std::vector<AnimationClip>)> setAnimations;
  std::function<void(int)> selectAnimation;
  std::function<void(bool)> setPlaying;
  std::function<void(std::string)> setLoopMode;
  std::function<void(double)> setSpeed;
  std::function<void(bool)> setReversed;
  std::function<void(double)> stepFrame;
  std::function<void(double)> goToFrame;
  std::function<void(std::optional<std::string>)> setSoloedBone;
};

using Toggle = std::function<void(std::optional<bool>)>;

struct VisualizationActions {
  std::function<void(std::string)> setViewMode;
  Toggle toggleGrid, toggleAxes, toggleBounds, toggleSkeleton, toggleBackfaceCulling;
  std::function<void(int)> setGridSize;
  std::function<void(bool)> setIsolateSelection;
  std::function<void(const OverlaySettingsPatch&)> updateOverlaySettings;
};

struct EnvironmentActions {
  std::function<void(std::string)> setPreset;
  std::function<void(std::optional<std::string>)> setHDRI;
  std::function<void(double)> setHDRIRotation;
  Toggle toggleSkybox;
  std::function<void(std::string)> setBackgroundColor;
  std::function<void(bool)> setBackgroundTransparent;
  std::function<void(double)> setExposure;
  std::function<void(double)> setContrast;
  std::function<void(std::string)> setToneMapping;
  Toggle toggleBloom;
  std::function<void(double)> setBloomIntensity;
  Toggle toggleVignette;
  std::function<void(double)> setVignetteWeight;
};

struct LayoutActions {
  Toggle toggleLeftPanel, toggleBottomPanel, toggleRightPanel;
  std::function<void(int)> setLeftPanelSize;
  std::function<void(int)> setBottomPanelSize;
  std::function<void(int)> setRightPanelSize;
  std::function<void(bool)> setBottomPanelMinimized;
  std::function<void(std::string)> setInspectorTab;
  std::function<void()> toggleFullscreen;
  std::function<void(const std::string&, const PanelConfigPatch&)> setPanelConfig;
};

}  // namespace ombrix
