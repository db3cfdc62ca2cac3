// SceneOverlayController: keeps the scene in line with the store's display settings: grid,
// its size, world axes, skeleton displays (in the overlay settings' skeleton colour), bounding
// boxes, vertex normals, node origins, the wireframe drawn over any view mode, view mode
// (diagnostic materials per mesh), back-face culling, the background, the lights, the image
// stage and the environment lighting. Each rule runs once at start and again whenever one of its
// inputs changes; rules that are due together run in the order grid, grid size, axes, skeleton,
// bounds, normals, pivots, wireframe overlay, view mode, culling, preset, custom, transparency,
// lights, image, environment; when any ran, the core is asked for a frame. The owner calls
// refresh() after the viewer core's scene or meshes changed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "platform/Subscription.h"
#include "state/OmbrixViewerStore.h"
#include "viewer/ViewerCore.h"

namespace ombrix {

class SceneOverlayController {
 public:
  SceneOverlayController(OmbrixViewerStore& store, ViewerCore& core);
  ~SceneOverlayController();
  SceneOverlayController(const SceneOverlayController&) = delete;
  SceneOverlayController& operator=(const SceneOverlayController&) = delete;

  // The core's scene, meshes or skeletons may have changed (readiness, a load reported).
  void refresh();

  // The names of the rules that ran in the last evaluation, in order (for tests and logs).
  const std::vector<std::string>& lastRules() const { return lastRules_; }

 private:
  struct Inputs;
  void evaluate();
  void applyViewMode(const std::string& mode);
  void applyCulling(bool on);
  void applySkeleton(bool on, const glm::vec3& color);
  void applyEnvironment(const Environment& e);
  std::optional<glm::vec4> presetColor(const std::string& preset) const;
  std::optional<glm::vec4> customColor(const std::string& text) const;

  OmbrixViewerStore& store_;
  ViewerCore& core_;
  Subscription visualization_, environment_;
  // Inputs each rule saw when it last ran.
  std::map<std::string, std::string> seen_;
  // Each mesh's own material, recorded the first time the mesh is seen with one.
  std::map<int, int> ownMaterials_;
  std::uint64_t ownMaterialsGeneration_ = ~std::uint64_t{0};
  std::vector<std::string> lastRules_;
  bool environmentSet_ = false;
};

}  // namespace ombrix
