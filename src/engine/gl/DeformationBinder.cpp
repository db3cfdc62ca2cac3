/*
 * Each draw overwrites one shared set of data textures, so a draw has to be issued before the next
 * bind or bindSkin call. Both methods go through uploadJoints, which turns node world matrices
 * into joint matrices and reports whether they were uploaded. That result picks the real or the
 * zero texture for the joint unit and sets the skinned uniform. The CPU-side vectors are members,
 * so their storage is reused from draw to draw.
 */
#include "engine/gl/DeformationBinder.h"

#include <algorithm>

#include "engine/animation/Deformation.h"
#include "engine/gl/TextureUnit.h"

namespace ombrix::engine::gl {

DeformationBinder::DeformationBinder() {
  empty_.clear();
}

bool DeformationBinder::uploadJoints(const std::vector<glm::mat4>& world, const Skin& skin,
                                     int maxTextureSize) {
  computeJointMatrices(world, skin, jointMatrices_);
  // The upload below takes the address of the first matrix, so an empty list gets one identity
  // matrix to point at.
  if (jointMatrices_.empty()) jointMatrices_.emplace_back(1.0f);
  // Four texels per matrix, column by column.
  return joints_.upload(&jointMatrices_[0][0][0], jointMatrices_.size() * 4,
                        DataTexture::Channels::Rgba, maxTextureSize);
}

void DeformationBinder::bind(const MeshUniforms& u, const Model& model,
                             const SceneResources& resources, const std::vector<glm::mat4>& world,
                             std::optional<int> nodeIndex, const GpuGeometry& g) {
  bool skinned = false;
  int morphCount = 0;
  if (nodeIndex) {
    const SceneNode& node = model.nodes[static_cast<std::size_t>(*nodeIndex)];
    if (g.skinnable && node.skin >= 0 && static_cast<std::size_t>(node.skin) < model.skins.size() &&
        resources.skinFits(node.skin)) {
      const Skin& skin = model.skins[static_cast<std::size_t>(node.skin)];
      // A skin without joints still uploads, but counts as unskinned, so the joint texture bound
      // next is replaced by the empty one further down.
      skinned = uploadJoints(world, skin, resources.maxTextureSize()) && !skin.joints.empty();
      bindTexture(TextureUnit::JointMatrices, joints_.id());
    }
    if (g.morphTargetCount > 0) {
      const auto& weights = morphWeightsOf(model, *nodeIndex);
      // The weights are fitted to the geometry's target count: with four targets and node weights
      // {0.5, 1}, the texture gets {0.5, 1, 0, 0}. Surplus node weights are dropped.
      weightValues_.assign(static_cast<std::size_t>(g.morphTargetCount), 0.0f);
      std::copy_n(weights.begin(), std::min(weights.size(), weightValues_.size()),
                  weightValues_.begin());
      // The geometry's upload checked that this many weights fit.
      weights_.upload(weightValues_.data(), weightValues_.size(), DataTexture::Channels::Red,
                      resources.maxTextureSize());
      bindTexture(TextureUnit::MorphWeights, weights_.id());
      bindTexture(TextureUnit::MorphTargets, g.morphTargets.id());
      morphCount = g.morphTargetCount;
    }
  }
  if (!skinned) bindTexture(TextureUnit::JointMatrices, empty_.id());
  if (!morphCount) {
    bindTexture(TextureUnit::MorphTargets, empty_.id());
    bindTexture(TextureUnit::MorphWeights, empty_.id());
  }
  setUniform(u.skinned, skinned);
  setUniform(u.twoInfluenceSets, skinned && g.twoInfluenceSets);
  setUniform(u.morphTargetCount, morphCount);
  setUniform(u.vertexCount, static_cast<int>(g.vertexCount));
  setUniform(u.morphNormals, g.morphNormals);
  setUniform(u.morphTangents, g.morphTangents);
}

void DeformationBinder::bindSkin(const MeshUniforms& u, const Model& model,
                                 const SceneResources& resources,
                                 const std::vector<glm::mat4>& world, int skin) {
  // The order matters: the skin is looked up and uploaded only once skinFits has accepted its
  // index.
  const bool skinned =
      resources.skinFits(skin) &&
      uploadJoints(world, model.skins[static_cast<std::size_t>(skin)], resources.maxTextureSize());
  bindTexture(TextureUnit::JointMatrices, skinned ? joints_.id() : empty_.id());
  bindTexture(TextureUnit::MorphTargets, empty_.id());
  bindTexture(TextureUnit::MorphWeights, empty_.id());
  setUniform(u.skinned, skinned);
  setUniform(u.twoInfluenceSets, false);
  setUniform(u.morphTargetCount, 0);
}

}  // namespace ombrix::engine::gl
