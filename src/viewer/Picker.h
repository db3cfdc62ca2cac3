// Picking: which of a model's meshes a ray meets first, exact for the pose the model stands in
// now. Skinned and morphed meshes are deformed on the CPU with the engine's reference (the same
// maths the renderer runs), so the answer follows a playing animation; every mesh is first
// tested against a bounding box. Triangles count from both sides; points and lines are never
// hit. Pure CPU work on the caller's thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Scene.h"

namespace ombrix {

// A ray in the scene's world space (left-handed, +Y up); `direction` need not be unit length:
// distances are counted in its lengths.
struct PickRay {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

struct PickHit {
  int node = -1;       // the mesh node met first
  float distance = 0;  // along the ray, in direction lengths
  glm::vec3 point{0};  // world position of the hit
};

// The nearest hit among `meshes` (node indices of `model`), or nothing.
std::optional<PickHit> castPickRay(const engine::Model& model, const std::vector<int>& meshes,
                                   const PickRay& ray);

// What the viewport reports for a pixel: the outline id of the node under it (see SceneOutline)
// and where the ray met it.
struct ViewportPick {
  std::string nodeId;
  glm::vec3 point{0};
};

}  // namespace ombrix
