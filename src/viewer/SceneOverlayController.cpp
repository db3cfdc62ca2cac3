#include "viewer/SceneOverlayController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/color_space.hpp>

#include "platform/HexColor.h"
#include "platform/Log.h"
#include "viewer/SkeletonDisplay.h"
#include "viewer/UvChecker.h"

namespace ombrix {
namespace {

using engine::gl::DiagnosticChannel;
using engine::gl::MeshAppearance;

std::string flag(bool b) {
  return b ? "1" : "0";
}

// A colour text as a linear colour; the default skeleton colour when the text is no colour.
glm::vec3 linearColor(const std::string& text, std::string_view fallback) {
  const Rgb8 c = readHexColor(text).value_or(*readHexColor(fallback));
  return glm::convertSRGBToLinear(glm::vec3(c.red(), c.green(), c.blue()));
}

constexpr std::string_view kDefaultNormalColor = "#00ffff";

// A length that is no positive finite number shows the default tenth of a unit.
float normalLength(double length) {
  return std::isfinite(length) && length > 0 ? static_cast<float>(std::min(length, 1e3)) : 0.1f;
}

// View modes that show the material's light; the others show data, which the image stage must
// leave as it is.
bool showsLight(const std::string& viewMode) {
  return viewMode == "shaded" || viewMode == "wireframe";
}

engine::gl::PostSettings postSettings(const Environment& e, const std::string& viewMode) {
  engine::gl::PostSettings p;
  p.exposure = static_cast<float>(std::max(e.exposure, 0.0));
  p.contrast = static_cast<float>(std::max(e.contrast, 0.0));
  p.toneMapping =
      engine::gl::toneMappingNamed(e.toneMapping).value_or(engine::gl::ToneMapping::None);
  p.bloom = e.bloomEnabled;
  p.bloomIntensity = static_cast<float>(e.bloomIntensity);
  p.vignette = e.vignetteEnabled;
  p.vignetteWeight = static_cast<float>(e.vignetteWeight);
  p.bypass = !showsLight(viewMode);
  return p;
}

std::optional<engine::gl::ProceduralEnvironment> proceduralEnvironment(std::string_view name) {
  using engine::gl::ProceduralEnvironment;
  if (name == "dark") return ProceduralEnvironment::DarkRoom;
  if (name == "studio") return ProceduralEnvironment::Studio;
  if (name == "outdoor") return ProceduralEnvironment::Outdoor;
  return std::nullopt;
}

std::string imageInputs(const Environment& e, const std::string& viewMode) {
  return std::to_string(e.exposure) + "|" + std::to_string(e.contrast) + "|" + e.toneMapping + "|" +
         flag(e.bloomEnabled) + std::to_string(e.bloomIntensity) + "|" + flag(e.vignetteEnabled) +
         std::to_string(e.vignetteWeight) + "|" + flag(showsLight(viewMode));
}

}  // namespace

SceneOverlayController::SceneOverlayController(OmbrixViewerStore& store, ViewerCore& core)
    : store_(store), core_(core) {
  visualization_ = store_.subscribe(visualizationState, [this](const auto&) { evaluate(); });
  environment_ = store_.subscribe(environmentState, [this](const auto&) { evaluate(); });
  evaluate();
}

SceneOverlayController::~SceneOverlayController() {
  core_.setCheckerImage(nullptr);
}

void SceneOverlayController::refresh() {
  evaluate();
}

void SceneOverlayController::evaluate() {
  lastRules_.clear();
  const StoreState& s = store_.state();
  const Visualization& v = *s.visualization;
  const OverlaySettings& o = *s.overlaySettings;
  const Environment& e = *s.environment;
  const bool scene = core_.isEngineReady();
  const std::string meshes = std::to_string(core_.meshesGeneration());

  // A rule runs when the text of its inputs differs from the one it last ran with.
  auto due = [&](const char* rule, const std::string& inputs) {
    auto [it, added] = seen_.try_emplace(rule, inputs);
    if (!added && it->second == inputs) return false;
    it->second = inputs;
    lastRules_.push_back(rule);
    return true;
  };

  if (due("grid", flag(scene) + flag(v.showGrid)) && scene) core_.toggleGrid(v.showGrid);
  // A stored size outside what the grid can show is held to it.
  if (due("gridSize", std::to_string(v.gridSize)))
    core_.setGridSize(static_cast<float>(std::clamp(v.gridSize, 1, 10000)));
  if (due("axes", flag(scene) + flag(v.showAxes)) && scene) core_.setAxesVisible(v.showAxes);
  if (due("skeleton", flag(scene) + meshes + flag(v.showSkeleton) + "|" + o.skeletonColor) && scene)
    applySkeleton(v.showSkeleton, linearColor(o.skeletonColor, kDefaultSkeletonColor));
  if (due("bounds", meshes + flag(v.showBounds))) core_.setBoundsVisible(v.showBounds);
  if (due("normals",
          flag(v.showNormals) + "|" + std::to_string(o.normalLength) + "|" + o.normalColor))
    core_.setNormalsDisplay(v.showNormals, normalLength(o.normalLength),
                            linearColor(o.normalColor, kDefaultNormalColor));
  if (due("pivots", flag(v.showPivots))) core_.setPivotsVisible(v.showPivots);
  if (due("wireframeOverlay", flag(v.showWireframeOverlay)))
    core_.setWireframeOverlay(v.showWireframeOverlay);
  if (due("viewMode", flag(scene) + meshes + "|" + v.viewMode) && scene && !core_.meshes().empty())
    applyViewMode(v.viewMode);
  if (due("culling", meshes + flag(v.backfaceCulling))) applyCulling(v.backfaceCulling);

  if (!scene) return;
  if (due("preset", flag(scene) + e.preset) && e.preset != "custom")
    if (auto c = presetColor(e.preset)) core_.setClearColor(*c);
  if (due("custom", flag(scene) + e.backgroundColor + "|" + e.preset) && e.preset == "custom")
    if (auto c = customColor(e.backgroundColor)) core_.setClearColor(*c);
  if (due("transparency", flag(scene) + flag(e.backgroundTransparent) + "|" + e.preset)) {
    if (e.backgroundTransparent) {
      core_.setClearColor({0, 0, 0, 0});
    } else if (e.preset == "custom") {
      if (auto c = customColor(e.backgroundColor)) core_.setClearColor(*c);
    } else if (auto c = presetColor(e.preset)) {
      core_.setClearColor(*c);
    }
  }
  // The store's environment is the one path to the lights: its intensities, with the ground
  // colour of its preset ("custom" keeps the ground colour the scene has).
  if (due("lights", flag(scene) + e.preset + "|" + std::to_string(e.ambientIntensity) + "|" +
                        std::to_string(e.directionalIntensity))) {
    const EnvironmentPreset* row = environmentPreset(e.preset);
    const glm::vec3 ground =
        row ? glm::vec3(row->look.skyGroundColor[0], row->look.skyGroundColor[1],
                        row->look.skyGroundColor[2])
            : core_.lighting().hemi.groundColor;
    core_.setLightLevels(static_cast<float>(e.ambientIntensity),
                         static_cast<float>(e.directionalIntensity), ground);
  }
  if (due("image", imageInputs(e, v.viewMode))) core_.setPostSettings(postSettings(e, v.viewMode));
  if (due("environment", flag(scene) + e.preset + "|" + e.hdri.value_or("") + "|" +
                             std::to_string(e.hdriRotation) + "|" + flag(e.showSkybox)))
    applyEnvironment(e);
  // Whatever ran changed what the next frame shows (without a scene there is no frame to draw).
  if (!lastRules_.empty()) core_.requestFrame();
}

void SceneOverlayController::applyEnvironment(const Environment& e) {
  core_.setEnvironmentRotation(e.hdriRotation);
  core_.setSkybox(e.showSkybox);
  // `hdri` names a built-in environment or a picture file; without one, the preset's own.
  std::optional<engine::gl::ProceduralEnvironment> sky = proceduralEnvironment(e.preset);
  if (e.hdri) {
    if (auto named = proceduralEnvironment(*e.hdri)) {
      sky = named;
    } else if (auto r = core_.setEnvironmentPicture(*e.hdri); r) {
      environmentSet_ = true;
      return;
    } else {
      log::warning(r.error());
    }
  }
  // "custom" keeps whatever environment the scene has (the dark room before any).
  if (!sky && environmentSet_) return;
  core_.setEnvironmentLighting(sky.value_or(engine::gl::ProceduralEnvironment::DarkRoom));
  environmentSet_ = true;
}

std::optional<glm::vec4> SceneOverlayController::presetColor(const std::string& preset) const {
  const EnvironmentPreset* row = environmentPreset(preset);
  if (!row) return std::nullopt;
  const float* c = row->look.clearColor;
  return glm::vec4(c[0], c[1], c[2], c[3]);
}

std::optional<glm::vec4> SceneOverlayController::customColor(const std::string& text) const {
  // A text that is no "#rrggbb" colour leaves the background as it is.
  const auto c = readHexColor(text);
  if (!c) return std::nullopt;
  return glm::vec4(c->red(), c->green(), c->blue(), 1);
}

void SceneOverlayController::applyViewMode(const std::string& requested) {
  const engine::Model* model = core_.model();
  if (!core_.isEngineReady() || !model) return;
  // Own materials belong to one loaded model: a new model starts a new record.
  if (ownMaterialsGeneration_ != core_.meshesGeneration()) {
    ownMaterials_.clear();
    ownMaterialsGeneration_ = core_.meshesGeneration();
  }
  // 1. Record own materials.
  for (int n : core_.meshes()) {
    const int material = model->nodes[static_cast<std::size_t>(n)].material;
    if (material >= 0) ownMaterials_.try_emplace(n, material);
  }
  // 2. The previous run's diagnostic materials go; their meshes show the default material.
  core_.setCheckerImage(nullptr);
  for (int n : core_.meshes()) {
    const auto look = core_.meshAppearance(n);
    if (look && look->kind == MeshAppearance::Kind::Diagnostic)
      core_.setMeshAppearance(n, MeshAppearance{MeshAppearance::Kind::Default});
  }

  static const std::map<std::string, std::pair<const char*, DiagnosticChannel>> kModes = {
      {"normals", {"normalsMat_", DiagnosticChannel::Normals}},
      {"uv", {"uvMat_", DiagnosticChannel::UvChecker}},
      {"vertexColors", {"vertexColorMat_", DiagnosticChannel::VertexColors}},
      {"albedo", {"albedoMat_", DiagnosticChannel::Albedo}},
      {"metallic", {"metallicMat_", DiagnosticChannel::Metallic}},
      {"roughness", {"roughnessMat_", DiagnosticChannel::Roughness}},
      {"emissive", {"emissiveMat_", DiagnosticChannel::Emissive}},
      {"ao", {"aoMat_", DiagnosticChannel::Occlusion}},
  };
  const auto mode = kModes.find(requested);
  if (mode != kModes.end() && mode->second.second == DiagnosticChannel::UvChecker) {
    const engine::Image checker = makeUvChecker();
    core_.setCheckerImage(&checker);
  }
  // 3. Every mesh gets the mode.
  for (int n : core_.meshes()) {
    const auto own = ownMaterials_.find(n);
    const bool hasOwn = own != ownMaterials_.end();
    if (mode == kModes.end()) {  // "shaded", "wireframe" and unknown ids
      if (!hasOwn) continue;
      // The mesh shows its own material again, whose flags then are the mesh's.
      core_.setMeshAppearance(n, MeshAppearance{});
      core_.setWireframe(n, requested == "wireframe");
      continue;
    }
    const DiagnosticChannel channel = mode->second.second;
    // Channels that read the own material's values need one; the others do not.
    const bool needsOwn =
        channel == DiagnosticChannel::Albedo || channel == DiagnosticChannel::Metallic ||
        channel == DiagnosticChannel::Roughness || channel == DiagnosticChannel::Emissive;
    if (needsOwn && !hasOwn) continue;
    MeshAppearance look{MeshAppearance::Kind::Diagnostic};
    look.name = mode->second.first + model->nodes[static_cast<std::size_t>(n)].name;
    look.channel = channel;
    if (hasOwn) look.source = own->second;
    core_.setMeshAppearance(n, std::move(look));
  }
}

void SceneOverlayController::applySkeleton(bool on, const glm::vec3& color) {
  if (!core_.isEngineReady()) return;
  core_.setSkeletonOverlays({});
  const engine::Model* model = core_.model();
  if (!on || !model) return;
  std::vector<engine::Geometry> displays;
  std::vector<int> skins;
  for (std::size_t skin = 0; skin < model->skins.size(); ++skin) {
    const int mesh = firstMeshSkinnedBy(*model, core_.meshes(), static_cast<int>(skin));
    if (mesh < 0) continue;  // a skeleton that moves no model mesh gets no display
    if (auto display = buildSkeletonDisplay(*model, static_cast<int>(skin), mesh)) {
      displays.push_back(std::move(*display));
      skins.push_back(static_cast<int>(skin));
    }
  }
  std::vector<engine::gl::SkeletonOverlay> overlays;
  for (std::size_t i = 0; i < displays.size(); ++i)
    overlays.push_back({&displays[i], skins[i], color});
  core_.setSkeletonOverlays(overlays);
}

void SceneOverlayController::applyCulling(bool on) {
  for (int n : core_.meshes()) core_.setBackFaceCulling(n, on);
}

}  // namespace ombrix
