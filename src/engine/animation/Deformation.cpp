/*
 * Works out where a model's vertices stand in its current pose, without changing the model.
 * deformedWorldPositions() brings the other functions together: it copies the positions, adds the
 * weighted morph deltas, then applies either the node's world matrix or a blend of joint matrices.
 * Morphing has to come first because the deltas are given in the mesh's own unposed space.
 */
#include "engine/animation/Deformation.h"

namespace ombrix::engine {

void computeWorldMatrices(const Model& model, std::vector<glm::mat4>& world) {
  world.assign(model.nodes.size(), glm::mat4(1.0f));
  if (model.nodes.empty()) return;
  std::vector<char> done(model.nodes.size(), 0);
  std::vector<int> stack{0};
  // Nodes outside the root's tree (there should be none) keep their own local matrix.
  for (std::size_t n = 0; n < model.nodes.size(); ++n)
    if (model.nodes[n].parent < 0) stack.push_back(static_cast<int>(n));
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    // Node 0 is on the stack twice when it has no parent; done makes the second visit harmless and
    // also stops a loop in the child links.
    if (n < 0 || static_cast<std::size_t>(n) >= model.nodes.size() || done[n]) continue;
    done[n] = 1;
    const SceneNode& node = model.nodes[static_cast<std::size_t>(n)];
    const glm::mat4 local = node.transform.local();
    // Children are pushed only after their parent's matrix is stored, so a child reached that way
    // reads a finished one.
    world[n] = node.parent >= 0 && static_cast<std::size_t>(node.parent) < world.size()
                   ? world[node.parent] * local
                   : local;
    for (int c : node.children) stack.push_back(c);
  }
}

void computeJointMatrices(const std::vector<glm::mat4>& world, const Skin& skin,
                          std::vector<glm::mat4>& joints) {
  joints.resize(skin.joints.size());
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    const int joint = skin.joints[j];
    const glm::mat4 jointWorld = joint >= 0 && static_cast<std::size_t>(joint) < world.size()
                                     ? world[static_cast<std::size_t>(joint)]
                                     : glm::mat4(1.0f);
    // The inverse bind matrix takes a vertex into the joint's space and the joint's world matrix
    // takes it out again. A missing one counts as identity.
    joints[j] =
        j < skin.inverseBindMatrices.size() ? jointWorld * skin.inverseBindMatrices[j] : jointWorld;
  }
}

// The first non-empty source wins: the node's own weights, those of a parent from the same glTF
// node, then the geometry's. The result is a reference, into the model or to a static empty
// vector, so changing the model's weights can invalidate it.
const std::vector<float>& morphWeightsOf(const Model& model, int nodeIndex) {
  static const std::vector<float> kNone;
  if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size()) return kNone;
  const SceneNode& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
  if (!node.morphWeights.empty()) return node.morphWeights;
  if (node.parent >= 0) {
    const SceneNode& parent = model.nodes[static_cast<std::size_t>(node.parent)];
    if (parent.gltfNode == node.gltfNode && !parent.morphWeights.empty())
      return parent.morphWeights;
  }
  if (node.geometry >= 0 && static_cast<std::size_t>(node.geometry) < model.geometries.size())
    return model.geometries[static_cast<std::size_t>(node.geometry)].morphWeights;
  return kNone;
}

std::vector<glm::vec3> deformedWorldPositions(const Model& model, int nodeIndex) {
  std::vector<glm::vec3> out;
  if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size()) return out;
  const SceneNode& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
  if (node.geometry < 0 || static_cast<std::size_t>(node.geometry) >= model.geometries.size())
    return out;
  const Geometry& g = model.geometries[static_cast<std::size_t>(node.geometry)];
  out.assign(g.positions.begin(), g.positions.end());

  const std::vector<float>* weights = &morphWeightsOf(model, nodeIndex);
  for (std::size_t t = 0; t < g.morphTargets.size() && t < weights->size(); ++t) {
    const float w = (*weights)[t];
    const auto& deltas = g.morphTargets[t].positions;
    // A target whose delta count differs from the vertex count is left out whole.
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
  // Joint matrices already lead to world space, so the node's own matrix is not applied on this
  // path.
  std::vector<glm::mat4> world, joints;
  computeWorldMatrices(model, world);
  computeJointMatrices(world, model.skins[static_cast<std::size_t>(node.skin)], joints);
  auto influence = [&](const glm::u16vec4& index, const glm::vec4& weight, glm::mat4& m) {
    // Weights of 0.75 and 0.25 on joints that shift by 4 and 0 along x move the vertex by 3.
    for (int k = 0; k < 4; ++k)
      if (weight[k] != 0 && index[k] < joints.size()) m += weight[k] * joints[index[k]];
  };
  // The optional second set adds to the same matrix, allowing up to eight joints per vertex.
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
