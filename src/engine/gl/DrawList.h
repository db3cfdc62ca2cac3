// DrawList: what one frame draws of the model, and in which order. Opaque and masked meshes are
// batched by geometry, material and winding into instanced draws; blended meshes are drawn one
// by one, sorted back to front; meshes that are deformed (skinned, morphed) or show a look of
// their own are drawn alone. Every item's model matrices go, in drawing order, into one
// instance buffer for the frame.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/AppearanceTable.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/SceneResources.h"

namespace ombrix::engine::gl {

struct DrawItem {
  std::optional<int> node;  // set for items drawn alone
  int geometry = 0;
  std::optional<int> material;
  bool mirrored = false;  // negative determinant, as under the root node
  std::vector<glm::mat4> worlds;
  float depth = 0;  // distance from the camera, for sorting blended items
  GLsizei firstInstance = 0;
};

class DrawList {
 public:
  // `world` holds every node's world matrix. With `only`, just the mesh nodes it lists
  // (ascending); nodes in `hidden` (ascending) are left out.
  void build(const Model& model, const std::vector<glm::mat4>& world,
             const SceneResources& resources, const AppearanceTable& looks,
             const glm::vec3& cameraPosition, const std::vector<int>* only = nullptr,
             const std::vector<int>* hidden = nullptr);
  void clear();

  const std::vector<DrawItem>& solid() const { return solid_; }
  const std::vector<DrawItem>& blended() const { return blended_; }  // far to near
  // The instance buffer, bound to GL_ARRAY_BUFFER: every item's model matrices, solid items
  // first.
  void uploadInstances();
  GLuint instanceBuffer() const { return instances_.id(); }

 private:
  std::vector<DrawItem> solid_, blended_;
  std::vector<float> instanceData_;
  GlBuffer instances_ = GlBuffer::create();
};

}  // namespace ombrix::engine::gl
