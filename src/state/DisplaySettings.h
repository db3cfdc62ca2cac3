// Records of the visualization, environment and layout slices, with the environment presets
// (what each does to the store and to the scene) and the default panel table.
#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BackgroundColors.h"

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

inline constexpr std::string_view kDefaultSkeletonColor = "#ff6600";

struct OverlaySettings {
  double gridOpacity = 0.8;
  std::string gridColor = "#1a1a1a";
  double axisLength = 3;
  std::string boundingBoxColor = "#00ff00";
  std::string skeletonColor = std::string(kDefaultSkeletonColor);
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
  std::string backgroundColor = std::string(kDarkBackgroundHex);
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

// What a preset does to the scene: the viewer's own constants, never read from the store. The
// clear colour is linear red, green, blue, alpha (close to, but not the same as, the preset's
// colour text); the sky light is the hemispheric light, the key light the main directional one.
struct EnvironmentLook {
  float clearColor[4];
  float skyIntensity;
  float skyGroundColor[3];
  float keyIntensity;
};

// One environment preset: what choosing it copies into the store's environment, and its look.
struct EnvironmentPreset {
  std::string_view preset;
  std::string_view backgroundColor;
  double ambientIntensity;
  double directionalIntensity;
  double exposure;
  double contrast;
  EnvironmentLook look;
};

// In the order the toolbar and the keys step through them; "dark" is also the scene's start.
inline constexpr EnvironmentPreset kEnvironmentPresets[] = {
    {"dark",
     kDarkBackgroundHex,
     0.8,
     1,
     1,
     1,
     {{0.039f, 0.039f, 0.043f, 1}, 0.8f, {0.15f, 0.15f, 0.18f}, 1.0f}},
    {"studio",
     "#2d2d32",
     1,
     1.2,
     1.1,
     1,
     {{0.18f, 0.18f, 0.2f, 1}, 1.0f, {0.2f, 0.2f, 0.22f}, 1.2f}},
    {"outdoor",
     "#8ca5cc",
     1.2,
     1.4,
     1.2,
     1.1,
     {{0.55f, 0.65f, 0.8f, 1}, 1.2f, {0.3f, 0.35f, 0.4f}, 1.4f}},
};
inline constexpr const EnvironmentPreset& kStartEnvironment = kEnvironmentPresets[0];
// "custom" is a valid preset that copies nothing; so is any name not in the table.
const EnvironmentPreset* environmentPreset(std::string_view name);
// The preset after `name` in the table's order, round to the first; the first after a name
// not in the table.
constexpr const EnvironmentPreset& nextEnvironmentPreset(std::string_view name) {
  constexpr std::size_t count = std::size(kEnvironmentPresets);
  for (std::size_t i = 0; i < count; ++i)
    if (kEnvironmentPresets[i].preset == name) return kEnvironmentPresets[(i + 1) % count];
  return kEnvironmentPresets[0];
}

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
