#include "viewer/SceneOutline.h"

#include <string>

#include "engine/ModelAnalysis.h"
#include "engine/animation/Deformation.h"

namespace ombrix {
namespace {

using engine::Model;
using engine::SceneNode;

OutlineTransform decompose(const engine::Transform& t) {
  if (!t.matrix) return {t.translation, t.rotation, t.scale};
  const glm::mat4& m = *t.matrix;
  OutlineTransform out;
  out.translation = glm::vec3(m[3]);
  glm::mat3 basis(m);
  out.scale = {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
  // A mirroring matrix keeps a proper rotation and carries the mirror in one scale factor.
  if (glm::determinant(basis) < 0) out.scale.x = -out.scale.x;
  for (int axis = 0; axis < 3; ++axis) {
    if (out.scale[axis] == 0.0f) return out;  // flattened: no rotation can be read
    basis[axis] /= out.scale[axis];
  }
  out.rotation = glm::normalize(glm::quat_cast(basis));
  return out;
}

std::optional<OutlineTexture> texture(const Model& model, const engine::TextureRef& ref) {
  if (!ref.present() || static_cast<std::size_t>(ref.texture) >= model.textures.size())
    return std::nullopt;
  const engine::Texture& t = model.textures[static_cast<std::size_t>(ref.texture)];
  OutlineTexture out;
  out.texture = ref.texture;
  out.name = t.name;
  out.texCoord = ref.transform && ref.transform->texCoord ? *ref.transform->texCoord : ref.texCoord;
  if (t.image >= 0 && static_cast<std::size_t>(t.image) < model.images.size()) {
    const engine::Image& image = model.images[static_cast<std::size_t>(t.image)];
    if (out.name.empty()) out.name = image.name;
    if (image.decoded()) {
      out.width = image.width;
      out.height = image.height;
    }
  }
  return out;
}

OutlineMaterial summarize(const Model& model, const engine::Material& m) {
  OutlineMaterial out;
  out.name = m.name;
  out.alphaMode = m.alphaMode == engine::AlphaMode::Blend  ? OutlineAlphaMode::Blend
                  : m.alphaMode == engine::AlphaMode::Mask ? OutlineAlphaMode::Mask
                                                           : OutlineAlphaMode::Opaque;
  out.alphaCutoff = m.alphaCutoff;
  out.doubleSided = m.doubleSided;
  out.unlit = m.unlit;
  out.baseColorFactor = m.baseColorFactor;
  out.metallicFactor = m.metallicFactor;
  out.roughnessFactor = m.roughnessFactor;
  out.emissiveFactor = m.emissiveFactor;
  out.emissiveStrength = m.emissiveStrength;
  out.baseColorTexture = texture(model, m.baseColorTexture);
  out.metallicRoughnessTexture = texture(model, m.metallicRoughnessTexture);
  out.normalTexture = texture(model, m.normalTexture);
  out.occlusionTexture = texture(model, m.occlusionTexture);
  out.emissiveTexture = texture(model, m.emissiveTexture);
  return out;
}

bool valid(int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

// The id of engine node `n`: a file node's own, or its primitive's below it.
std::string nodeId(const Model& model, std::size_t n) {
  const SceneNode& node = model.nodes[n];
  if (node.gltfNode < 0) return n == 0 ? "root" : "engine-" + std::to_string(n);
  const std::string own = "node-" + std::to_string(node.gltfNode);
  if (!valid(node.parent, model.nodes.size())) return own;
  const SceneNode& parent = model.nodes[static_cast<std::size_t>(node.parent)];
  if (parent.gltfNode != node.gltfNode) return own;
  // A primitive part: its place among the parts of its file node.
  int primitive = 0;
  for (int sibling : parent.children) {
    if (static_cast<std::size_t>(sibling) == n) break;
    if (valid(sibling, model.nodes.size()) &&
        model.nodes[static_cast<std::size_t>(sibling)].gltfNode == node.gltfNode)
      ++primitive;
  }
  return own + "/primitive-" + std::to_string(primitive);
}

}  // namespace

std::string_view outlineKindName(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::Root:
      return "root";
    case OutlineKind::Mesh:
      return "mesh";
    case OutlineKind::Light:
      return "light";
    case OutlineKind::Camera:
      return "camera";
    case OutlineKind::Joint:
      return "bone";
    case OutlineKind::Empty:
      break;
  }
  return "transformNode";
}

SceneOutline SceneOutline::build(const Model& model) {
  SceneOutline out;
  const std::size_t count = model.nodes.size();
  std::vector<char> joint(count, 0);
  for (const engine::Skin& skin : model.skins)
    for (int j : skin.joints)
      if (valid(j, count)) joint[static_cast<std::size_t>(j)] = 1;

  std::vector<glm::mat4> world;
  engine::computeWorldMatrices(model, world);

  out.nodes_.resize(count);
  for (std::size_t n = 0; n < count; ++n) {
    const SceneNode& node = model.nodes[n];
    OutlineNode& o = out.nodes_[n];
    o.id = nodeId(model, n);
    o.name = node.name;
    o.parent = valid(node.parent, count) ? node.parent : -1;
    for (int c : node.children)
      if (valid(c, count)) o.children.push_back(c);
    o.local = decompose(node.transform);
    const bool drawn =
        node.kind != engine::NodeKind::Transform && valid(node.geometry, model.geometries.size());
    if (drawn) {
      const engine::Geometry& g = model.geometries[static_cast<std::size_t>(node.geometry)];
      o.mesh = node.geometry;
      o.vertexCount = g.vertexCount();
      o.triangleCount = engine::drawnTriangles(g);
      o.instanceCount = node.instanceTransforms.empty() ? 1 : node.instanceTransforms.size();
      if (node.kind == engine::NodeKind::Instance && valid(node.sourceMesh, count))
        o.instanceOf = node.sourceMesh;
      if (valid(node.skin, model.skins.size())) o.skin = node.skin;
      if (node.instanceTransforms.empty()) {
        o.worldBounds = g.localBounds.transformed(world[n]);
      } else {
        for (const glm::mat4& t : node.instanceTransforms)
          o.worldBounds.extend(g.localBounds.transformed(world[n] * t));
      }
    }
    if (valid(node.material, model.materials.size())) o.material = node.material;
    if (valid(node.light, model.lights.size())) o.light = node.light;
    if (valid(node.camera, model.cameras.size())) o.camera = node.camera;

    if (n == 0 && node.gltfNode < 0)
      o.kind = OutlineKind::Root;
    else if (drawn)
      o.kind = OutlineKind::Mesh;
    else if (o.light)
      o.kind = OutlineKind::Light;
    else if (o.camera)
      o.kind = OutlineKind::Camera;
    else if (joint[n])
      o.kind = OutlineKind::Joint;
    else
      o.kind = OutlineKind::Empty;
  }
  // Parents come before their children: one backward pass gathers every subtree's box.
  for (std::size_t n = count; n-- > 0;) {
    const int parent = out.nodes_[n].parent;
    if (parent >= 0 && static_cast<std::size_t>(parent) < n)
      out.nodes_[static_cast<std::size_t>(parent)].worldBounds.extend(out.nodes_[n].worldBounds);
  }
  out.materials_.reserve(model.materials.size());
  for (const engine::Material& m : model.materials) out.materials_.push_back(summarize(model, m));
  return out;
}

int SceneOutline::find(std::string_view id) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace ombrix
