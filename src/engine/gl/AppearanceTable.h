// AppearanceTable: what each mesh node of the current model shows (its own material, the default
// material or a diagnostic one) and the display flags of the model's materials. It is the
// renderer's only changeable appearance state; the viewer changes it through the renderer's
// narrow interface, one node at a time.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine::gl {

// Display flags of a material, changed by the viewer while the model shows.
struct MaterialState {
  bool wireframe = false;
  // Cull back faces. A glTF material marked double-sided is never culled: its back faces are
  // part of the model.
  bool backFaceCulling = true;
};

// Diagnostic output of a mesh instead of its shading. The numbers are the mesh shader's.
enum class DiagnosticChannel : int {
  // A specular-glossiness material shows its diffuse colour as albedo, no metal, and
  // 1 - glossiness as roughness.
  Albedo = 1,        // base colour factor x texture x vertex colour
  Metallic = 2,      // factor x the metallic-roughness texture's blue channel, grey
  Roughness = 3,     // factor x its green channel, grey
  Emissive = 4,      // factor x strength x emissive texture
  Occlusion = 5,     // 1 + strength x (red channel - 1), grey; white without a texture
  Normals = 6,       // shading normal in the model's own glTF world space, 0.5 + 0.5 n
  UvChecker = 7,     // the checker image, its top row at v = 1
  VertexColors = 8,  // the vertex colours, or grey 0.5 without them
  Flat = 9,          // one colour
};

// What one mesh node shows: its own material, the renderer's default material (lit, of
// `color`), or a diagnostic material made for it, which reads the factors and textures of the
// model's material `source` (glTF's default material without one).
struct MeshAppearance {
  enum class Kind { Own, Default, Diagnostic };
  Kind kind = Kind::Own;
  std::string name;
  DiagnosticChannel channel = DiagnosticChannel::Flat;
  std::optional<int> source;
  glm::vec3 color{1};
  MaterialState state;  // the diagnostic or default material's own flags
};

// How one draw is shaded, resolved from the table.
struct Look {
  const Material* material = nullptr;  // never null
  // The default material's colour replaces the material's base colour factor.
  std::optional<glm::vec4> baseColor;
  MaterialState state;
  std::optional<DiagnosticChannel> channel;  // nothing: shaded
  glm::vec3 flatColor{1};
};

class AppearanceTable {
 public:
  // Every mesh shows its own material; every material gets default flags.
  void reset(const Model* model);

  // Nothing for a node outside the model.
  std::optional<MeshAppearance> appearance(int node) const;
  void setAppearance(int node, MeshAppearance look);
  bool showsOwnMaterial(int node) const;
  // The flags of the material node `node` carries now (own, default or diagnostic); nothing when
  // it carries none.
  std::optional<MaterialState> state(int node) const;
  void setWireframe(int node, bool on);
  void setBackFaceCulling(int node, bool on);

  // The look of a draw of `material` (the node's own) by `node`; without a node, the material
  // as it is. The model must be the one the table was reset with.
  Look lookOf(const Model& model, std::optional<int> node, std::optional<int> material) const;
  // The renderer's default material in `color`, with `state`: skeleton displays.
  static Look defaultLook(glm::vec3 color, MaterialState state);

 private:
  // The flags `node` carries now, const or not as the table is.
  template <class Self>
  static auto* stateOf(Self& self, int node);
  bool hasNode(int node) const {
    return node >= 0 && static_cast<std::size_t>(node) < appearances_.size();
  }

  const Model* model_ = nullptr;
  std::vector<MaterialState> materials_;     // one per material
  std::vector<MeshAppearance> appearances_;  // one per node (only mesh nodes matter)
};

}  // namespace ombrix::engine::gl
