// DeformationBinder: the skinning and morphing inputs of one draw. It uploads the joint matrices
// of the draw's skin and the morph weights of its node into their data textures and binds them,
// with the geometry's morph deltas, to their units; a draw without them binds empty ones.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/DataTexture.h"
#include "engine/gl/GpuGeometry.h"
#include "engine/gl/MeshProgram.h"
#include "engine/gl/SceneResources.h"

namespace ombrix::engine::gl {

class DeformationBinder {
 public:
  DeformationBinder();

  // The deformation of mesh node `node` drawing `geometry` (nothing: none). Skins that do not
  // fit the joint texture are left unskinned, as the draw list placed them.
  void bind(const MeshUniforms& u, const Model& model, const SceneResources& resources,
            const std::vector<glm::mat4>& world, std::optional<int> node,
            const GpuGeometry& geometry);
  // Skinning by `skin` alone (skeleton displays), one influence set, no morphing.
  void bindSkin(const MeshUniforms& u, const Model& model, const SceneResources& resources,
                const std::vector<glm::mat4>& world, int skin);

 private:
  // False when the skin's matrices do not fit.
  bool uploadJoints(const std::vector<glm::mat4>& world, const Skin& skin, int maxTextureSize);

  DataTexture joints_, weights_, empty_;
  std::vector<glm::mat4> jointMatrices_;
  std::vector<float> weightValues_;
};

}  // namespace ombrix::engine::gl
