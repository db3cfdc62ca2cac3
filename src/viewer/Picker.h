// Picking: which of a model's meshes a ray meets first, exact for the pose the model stands in
// now. Skinned and morphed meshes are deformed on the CPU with the engine's reference (the same
// maths the renderer runs), so the answer follows a playing animation; every mesh is first
// tested against a bounding box (for a skinned mesh, one found from its joints alone). Triangles
// count from both sides; points and lines are never hit. Pure CPU work on the caller's thread.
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

// Casts rays at one model. What does not change with the pose (each skinned mesh's rest boxes
// per joint, for its early-out) is read once, when the picker is made; the model must outlive
// it and keep its geometry and skins (transforms and morph weights may change). Deformed
// vertices are kept between casts while the pose stands, so a picker serves one thread.
class Picker {
 public:
  explicit Picker(const engine::Model& model);

  // The nearest hit among `meshes` (node indices of the model), or nothing.
  std::optional<PickHit> cast(const std::vector<int>& meshes, const PickRay& ray) const;

 private:
  // The rest box of the vertices each joint moves; only for meshes whose weights are never
  // negative and never sum to more than one.
  struct SkinBounds {
    std::vector<engine::Aabb> restBoxes;
    bool partial = false;  // some vertex's weights sum to less than one
  };
  // A deformed mesh's vertices in the pose of posedWorld_ and its morph weights.
  struct Posed {
    std::vector<float> morphs;
    std::vector<glm::vec3> positions;
    engine::Aabb box;
  };
  std::optional<engine::Aabb> skinnedBound(int node, const std::vector<glm::mat4>& world) const;
  const Posed& posedMesh(int node) const;

  const engine::Model& model_;
  std::vector<std::optional<SkinBounds>> skinBounds_;  // by node
  mutable std::vector<glm::mat4> posedWorld_;  // every node's world matrix when posed_ was made
  mutable std::vector<std::optional<Posed>> posed_;  // by node
};

// What the viewport reports for a pixel: the outline id of the node under it (see SceneOutline)
// and where the ray met it.
struct ViewportPick {
  std::string nodeId;
  glm::vec3 point{0};
};

}  // namespace ombrix
