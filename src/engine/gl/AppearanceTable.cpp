/*
 * Keeps two lists, display flags by material index and appearances by node index, and resolves
 * them into a Look for each draw. A node showing its own material uses the flags in the shared
 * material list, while a default or diagnostic appearance carries its own. reset() must run first
 * for each model, since it sizes both lists and every later lookup is checked against them.
 */
#include "engine/gl/AppearanceTable.h"

#include <type_traits>

namespace ombrix::engine::gl {
namespace {

// A primitive without a material gets glTF's default material; the scene's default material is
// a lit white (or the default look's colour).
const Material& gltfDefaultMaterial() {
  static const Material m;
  return m;
}

const Material& sceneDefaultMaterial() {
  static const Material m = [] {
    Material out;
    // glTF's default metallic factor is 1, which would make this material a metal instead of plain
    // white.
    out.metallicFactor = 0;
    return out;
  }();
  return m;
}

}  // namespace

void AppearanceTable::reset(const Model* model) {
  // Only the pointer is kept, and stateOf() reads node materials through it, so the model must
  // outlive its use here.
  model_ = model;
  materials_.assign(model ? model->materials.size() : 0, MaterialState{});
  appearances_.assign(model ? model->nodes.size() : 0, MeshAppearance{});
}

std::optional<MeshAppearance> AppearanceTable::appearance(int node) const {
  if (!hasNode(node)) return std::nullopt;
  return appearances_[static_cast<std::size_t>(node)];
}

void AppearanceTable::setAppearance(int node, MeshAppearance look) {
  if (hasNode(node)) appearances_[static_cast<std::size_t>(node)] = std::move(look);
}

bool AppearanceTable::showsOwnMaterial(int node) const {
  // A node outside the model counts as showing its own material.
  return !hasNode(node) ||
         appearances_[static_cast<std::size_t>(node)].kind == MeshAppearance::Kind::Own;
}

// One lookup serves the const reader and the setters; State takes its constness from the table.
// The result points into the table's vectors, so it must not be held across reset().
template <class Self>
auto* AppearanceTable::stateOf(Self& self, int node) {
  using State = std::conditional_t<std::is_const_v<Self>, const MaterialState, MaterialState>;
  // A typed null makes every return the same pointer type, which the deduced `auto*` requires.
  State* none = nullptr;
  if (!self.model_ || !self.hasNode(node)) return none;
  auto& look = self.appearances_[static_cast<std::size_t>(node)];
  if (look.kind != MeshAppearance::Kind::Own) return &look.state;
  const int material = self.model_->nodes[static_cast<std::size_t>(node)].material;
  if (material < 0 || static_cast<std::size_t>(material) >= self.materials_.size()) return none;
  // These flags belong to the material, not the node: setting wireframe here changes every node
  // that shows the same material as its own.
  return &self.materials_[static_cast<std::size_t>(material)];
}

std::optional<MaterialState> AppearanceTable::state(int node) const {
  if (const MaterialState* s = stateOf(*this, node)) return *s;
  return std::nullopt;
}

void AppearanceTable::setWireframe(int node, bool on) {
  if (MaterialState* s = stateOf(*this, node)) s->wireframe = on;
}

void AppearanceTable::setBackFaceCulling(int node, bool on) {
  if (MaterialState* s = stateOf(*this, node)) s->backFaceCulling = on;
}

Look AppearanceTable::lookOf(const Model& model, std::optional<int> node,
                             std::optional<int> material) const {
  // The explicit reference return type matters: callers store the address, and a returned copy
  // would leave it dangling.
  auto modelMaterial = [&](std::optional<int> index) -> const Material& {
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < model.materials.size())
      return model.materials[static_cast<std::size_t>(*index)];
    return gltfDefaultMaterial();
  };
  const MeshAppearance* look =
      node && hasNode(*node) ? &appearances_[static_cast<std::size_t>(*node)] : nullptr;
  if (look && look->kind == MeshAppearance::Kind::Default) {
    // The default look ignores the `material` argument entirely.
    return defaultLook(look->color, look->state);
  }
  Look out;
  if (look && look->kind == MeshAppearance::Kind::Diagnostic) {
    out.material = &modelMaterial(look->source);
    out.state = look->state;
    out.channel = look->channel;
    out.flatColor = look->color;
    return out;
  }
  out.material = &modelMaterial(material);
  // Without a valid index the flags stay at MaterialState's defaults, matching the fallback to
  // glTF's default material.
  if (material && *material >= 0 && static_cast<std::size_t>(*material) < materials_.size())
    out.state = materials_[static_cast<std::size_t>(*material)];
  return out;
}

Look AppearanceTable::defaultLook(glm::vec3 color, MaterialState state) {
  Look out;
  out.material = &sceneDefaultMaterial();
  out.baseColor = glm::vec4(color, 1);
  out.state = state;
  out.flatColor = color;
  return out;
}

}  // namespace ombrix::engine::gl
