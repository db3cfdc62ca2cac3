#include "engine/animation/Deformation.h"

namespace ombrix::engine {

std::vector<glm::vec3> deformedWorldPositions(const Model& model, int nodeIndex) {
  std::vector<glm::vec3> out;
  if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size()) return out;
  const SceneNode& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
  if (node.geometry < 0 || static_cast<std::size_t>(node.geometry) >= model.geometries.size())
    return out;
  const Geometry& g = model.geometries[static_cast<std::size_t>(node.geometry)];
  out = g.positions;

  // Weights: the node's own, else those of the glTF node it is a primitive of, else the mesh's.
  const std::vector<float>* weights = &g.morphWeights;
  if (!node.morphWeights.empty()) {
    weights = &node.morphWeights;
  } else if (node.parent >= 0) {
    const SceneNode& parent = model.nodes[static_cast<std::size_t>(node.parent)];
    if (parent.gltfNode == node.gltfNode && !parent.morphWeights.empty())
      weights = &parent.morphWeights;
  }
  for (std::size_t t = 0; t < g.morphTargets.size() && t < weights->size(); ++t) {
    const float w = (*weights)[t];
    const auto& deltas = g.morphTargets[t].positions;
    if (w == 0 || deltas.size() != out.size()) continue;
    for (std::size_t v = 0; v < out.size(); ++v) out[v] += w * deltas[v];
  }

  const bool skinned = node.skin >= 0 && static_cast<std::size_t>(node.skin) < model.skins.size() &&
                       g.joints0.size() == out.size() && g.weights0.size() == out.size();
  if (!skinned) {
    const glm::mat4 world = model.worldMatrix(nodeIndex);
    for (auto& p : out) p = glm::vec3(world * glm::vec4(p, 1));
    return out;
  }
  const Skin& skin = model.skins[static_cast<std::size_t>(node.skin)];
  std::vector<glm::mat4> joints(skin.joints.size(), glm::mat4(1.0f));
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    const int joint = skin.joints[j];
    const glm::mat4 world = joint >= 0 && static_cast<std::size_t>(joint) < model.nodes.size()
                                ? model.worldMatrix(joint)
                                : glm::mat4(1.0f);
    joints[j] = j < skin.inverseBindMatrices.size() ? world * skin.inverseBindMatrices[j] : world;
  }
  auto influence = [&](const glm::u16vec4& index, const glm::vec4& weight, glm::mat4& m) {
    for (int k = 0; k < 4; ++k)
      if (weight[k] != 0 && index[k] < joints.size()) m += weight[k] * joints[index[k]];
  };
  const bool second = g.joints1.size() == out.size() && g.weights1.size() == out.size();
  for (std::size_t v = 0; v < out.size(); ++v) {
    glm::mat4 m(0.0f);
    influence(g.joints0[v], g.weights0[v], m);
    if (second) influence(g.joints1[v], g.weights1[v], m);
    out[v] = glm::vec3(m * glm::vec4(out[v], 1));
  }
  return out;
}

}  // namespace ombrix::engine
