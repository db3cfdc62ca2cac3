// Records of the visualization, environment and layout slices, with the environment presets
// (what each does to the store and to the scene) and the default panel table.
#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BackgroundColors.h"
#include "state/RecordSchema.h"

namespace ombrix {

// View modes offered by the view panel, in its order.
inline constexpr std::string_view kViewModes[] = {"shaded",    "wireframe",   "albedo", "metallic",
                                                  "roughness", "emissive",    "ao",     "normals",
                                                  "uv",        "vertexColors"};

// FIELD(type, name, default, stored): see RecordSchema.h.
#define OMBRIX_VISUALIZATION_FIELDS(FIELD)          \
  FIELD(std::string, viewMode, "shaded", session)   \
  FIELD(bool, showGrid, true, kept)                 \
  FIELD(bool, showAxes, false, kept)                \
  FIELD(bool, showBounds, false, kept)              \
  FIELD(bool, showPivots, false, session)           \
  FIELD(bool, showSkeleton, false, session)         \
  FIELD(bool, showNormals, false, session)          \
  FIELD(bool, showWireframeOverlay, false, session) \
  FIELD(bool, backfaceCulling, true, kept)          \
  FIELD(int, gridSize, 50, kept)                    \
  FIELD(int, gridDivisions, 50, session)            \
  FIELD(bool, isolateSelection, false, session)     \
  FIELD(bool, hideUnselected, false, session)

struct Visualization {
  OMBRIX_VISUALIZATION_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const Visualization&) const = default;
};

inline constexpr std::string_view kDefaultSkeletonColor = "#ff6600";

#define OMBRIX_OVERLAY_SETTINGS_FIELDS(FIELD)                                    \
  FIELD(double, gridOpacity, 0.8, session)                                       \
  FIELD(std::string, gridColor, "#1a1a1a", session)                              \
  FIELD(double, axisLength, 3, session)                                          \
  FIELD(std::string, boundingBoxColor, "#00ff00", session)                       \
  FIELD(std::string, skeletonColor, std::string(kDefaultSkeletonColor), session) \
  FIELD(double, normalLength, 0.1, session)                                      \
  FIELD(std::string, normalColor, "#00ffff", session)

struct OverlaySettings {
  OMBRIX_OVERLAY_SETTINGS_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const OverlaySettings&) const = default;
};

struct OverlaySettingsPatch {
  OMBRIX_OVERLAY_SETTINGS_FIELDS(OMBRIX_PATCH_MEMBER)
};

#define OMBRIX_ENVIRONMENT_FIELDS(FIELD)                                     \
  FIELD(std::string, preset, "dark", kept)                                   \
  FIELD(std::optional<std::string>, hdri, std::nullopt, kept)                \
  FIELD(double, hdriRotation, 0, session)                                    \
  FIELD(bool, showSkybox, false, session)                                    \
  FIELD(std::string, backgroundColor, std::string(kDarkBackgroundHex), kept) \
  FIELD(bool, backgroundTransparent, false, session)                         \
  FIELD(double, exposure, 1, kept)                                           \
  FIELD(double, contrast, 1, kept)                                           \
  FIELD(std::string, toneMapping, "none", session)                           \
  FIELD(bool, bloomEnabled, false, session)                                  \
  FIELD(double, bloomIntensity, 0.5, session)                                \
  FIELD(bool, vignetteEnabled, false, session)                               \
  FIELD(double, vignetteWeight, 0.5, session)                                \
  FIELD(double, ambientIntensity, 0.8, session)                              \
  FIELD(double, directionalIntensity, 1, session)

struct Environment {
  OMBRIX_ENVIRONMENT_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const Environment&) const = default;
};

// What a preset does to the scene. The clear colour is red, green, blue, alpha (close to, but
// not the same as, the preset's colour text); the sky light is the hemispheric light, the key
// light the main directional one. The store's environment sets the lights' strengths from its
// own `ambientIntensity` and `directionalIntensity` (which choosing the preset copies from the
// row) and the ground colour from here; the toolbar's path applies the whole look.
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

// The layout record (`ui`); `panels` is in table order.
#define OMBRIX_UI_LAYOUT_FIELDS(FIELD)                              \
  FIELD(bool, leftPanelVisible, true, kept)                         \
  FIELD(int, leftPanelSize, 300, kept)                              \
  FIELD(bool, bottomPanelVisible, true, kept)                       \
  FIELD(int, bottomPanelSize, 180, kept)                            \
  FIELD(bool, bottomPanelMinimized, false, kept)                    \
  FIELD(bool, rightPanelVisible, true, kept)                        \
  FIELD(int, rightPanelSize, 300, kept)                             \
  FIELD(std::string, inspectorTab, "tree", kept)                    \
  FIELD(std::vector<PanelConfig>, panels, defaultPanels(), session) \
  FIELD(bool, fullscreen, false, session)                           \
  FIELD(std::string, theme, "dark", kept)

struct UiLayout {
  OMBRIX_UI_LAYOUT_FIELDS(OMBRIX_RECORD_MEMBER)

  const PanelConfig* panel(std::string_view id) const;
  bool operator==(const UiLayout&) const = default;
};

// The interface's own settings (Tools > Preferences): the interface scale in percent of the
// display's, and the 3D view's samples per pixel (0: anti-aliasing off).
#define OMBRIX_PREFERENCES_FIELDS(FIELD) \
  FIELD(int, uiScale, 100, kept)         \
  FIELD(int, antiAliasSamples, 4, kept)

inline constexpr int kUiScaleChoices[] = {100, 125, 150, 200};
inline constexpr int kAntiAliasChoices[] = {0, 2, 4, 8};

struct Preferences {
  OMBRIX_PREFERENCES_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const Preferences&) const = default;
};

// The record with every field that is not one of its choices back at its default (a stored
// record may hold anything).
Preferences withValidChoices(Preferences preferences);

}  // namespace ombrix
