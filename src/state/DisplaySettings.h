// Records of the visualization, environment and layout slices, with the environment presets
// and the default panel table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

// View modes offered by the view panel, in its order.
inline constexpr std::string_view kViewModes[] = {"shaded",    "wireframe",   "albedo", "metallic",
                                                  "roughness", "emissive",    "ao",     "normals",
                                                  "uv",        "vertexColors"};

struct Visualization {
  std::string viewMode = "shaded";
  bool showGrid = true;
  bool showAxes = false;
  bool showBounds = false;
  bool showPivots = false;
  bool showSkeleton = false;
  bool showNormals = false;
  bool showWireframeOverlay = false;
  bool backfaceCulling = true;
  int gridSize = 50;
  int gridDivisions = 50;
  bool isolateSelection = false;
  bool hideUnselected = false;
  bool operator==(const Visualization&) const = default;
};

struct OverlaySettings {
  double gridOpacity = 0.8;
  std::string gridColor = "#1a1a1a";
  double axisLength = 3;
  std::string boundingBoxColor = "#00ff00";
  std::string skeletonColor = "#ff6600";
  double normalLength = 0.1;
  std::string normalColor = "#00ffff";
  bool operator==(const OverlaySettings&) const = default;
};

struct OverlaySettingsPatch {
  std::optional<double> gridOpacity;
  std::optional<std::string> gridColor;
  std::optional<double> axisLength;
  std::optional<std::string> boundingBoxColor;
  std::optional<std::string> skeletonColor;
  std::optional<double> normalLength;
  std::optional<std::string> normalColor;
};

struct Environment {
  std::string preset = "dark";
  std::optional<std::string> hdri;
  double hdriRotation = 0;
  bool showSkybox = false;
  std::string backgroundColor = "#0a0a0b";
  bool backgroundTransparent = false;
  double exposure = 1;
  double contrast = 1;
  std::string toneMapping = "none";
  bool bloomEnabled = false;
  double bloomIntensity = 0.5;
  bool vignetteEnabled = false;
  double vignetteWeight = 0.5;
  double ambientIntensity = 0.8;
  double directionalIntensity = 1;
  bool operator==(const Environment&) const = default;
};

// One row of what choosing a preset copies into the environment.
struct EnvironmentPreset {
  std::string_view preset;
  std::string_view backgroundColor;
  double ambientIntensity;
  double directionalIntensity;
  double exposure;
  double contrast;
};

inline constexpr EnvironmentPreset kEnvironmentPresets[] = {
    {"dark", "#0a0a0b", 0.8, 1, 1, 1},
    {"studio", "#2d2d32", 1, 1.2, 1.1, 1},
    {"outdoor", "#8ca5cc", 1.2, 1.4, 1.2, 1.1},
};
// "custom" is a valid preset that copies nothing; so is any name not in the table.
const EnvironmentPreset* environmentPreset(std::string_view name);

struct PanelConfig {
  std::string id;
  std::optional<bool> visible;
  std::optional<bool> collapsed;
  std::optional<int> size;
  std::optional<int> minSize;
  std::optional<int> maxSize;
  bool operator==(const PanelConfig&) const = default;
};

struct PanelConfigPatch {
  std::optional<bool> visible;
  std::optional<bool> collapsed;
  std::optional<int> size;
  std::optional<int> minSize;
  std::optional<int> maxSize;
};

std::vector<PanelConfig> defaultPanels();

// The layout record (`ui`).
struct UiLayout {
  bool leftPanelVisible = true;
  int leftPanelSize = 300;
  bool bottomPanelVisible = true;
  int bottomPanelSize = 180;
  bool bottomPanelMinimized = false;
  bool rightPanelVisible = true;
  int rightPanelSize = 300;
  std::string inspectorTab = "tree";
  std::vector<PanelConfig> panels = defaultPanels();  // in table order
  bool fullscreen = false;
  std::string theme = "dark";

  const PanelConfig* panel(std::string_view id) const;
  bool operator==(const UiLayout&) const = default;
};

}  // namespace ombrix
