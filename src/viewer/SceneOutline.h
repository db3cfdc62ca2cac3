// SceneOutline: a read-only description of the loaded model for the scene tree and the
// properties panel: its nodes (stable ids, names, kinds, children, local transforms, world
// bounds, mesh and material references) and a summary of each material. It is plain data,
// built by the viewer core when a model is in place and replaced, never changed, afterwards;
// holders keep a shared pointer, so an outline stays readable after the model has gone. It
// refers to nothing of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scene.h"

namespace ombrix {

enum class OutlineKind : std::uint8_t {
  Root,    // the model's root: the file's scene as a whole
  Mesh,    // draws geometry (its own or, as an instance, an earlier mesh's)
  Light,   // carries a light
  Camera,  // carries a camera
  Joint,   // a joint (bone) of a skin
  Empty,   // a plain transform: groups and everything else
};

// The scene tree's kind text: "root", "mesh", "light", "camera", "bone", "transformNode".
std::string_view outlineKindName(OutlineKind kind);

// Local transform as translation, rotation and scale (a file's matrix is decomposed; a matrix
// that is no such product keeps the nearest one).
struct OutlineTransform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

struct OutlineNode {
  // "root"; "node-N" for the file's node N; "node-N/primitive-P" for primitive P of the mesh
  // of node N when that mesh has more than one. The same file always gives the same ids.
  std::string id;
  std::string name;
  OutlineKind kind = OutlineKind::Empty;
  int parent = -1;                  // position in the outline's nodes; -1 for the root
  std::vector<int> children;        // positions, in the file's order
  OutlineTransform local;           // relative to the parent
  engine::Aabb worldBounds;         // this node and its descendants, as loaded (empty: none)
  std::optional<int> mesh;          // the geometry drawn (a file mesh's primitive), by index
  std::optional<int> instanceOf;    // for an instance: the position of the mesh it repeats
  std::optional<int> material;      // position in materials(); none: the default material
  std::optional<int> light;         // the file's light index
  std::optional<int> camera;        // the file's camera index
  std::optional<int> skin;          // the skin that deforms this mesh
  std::uint64_t vertexCount = 0;    // of the geometry drawn
  std::uint64_t triangleCount = 0;  // drawn per instance
  std::size_t instanceCount = 1;    // transforms it is drawn with (GPU instancing)
};

enum class OutlineAlphaMode : std::uint8_t { Opaque, Mask, Blend };

// A material slot's texture: which texture, from which image, through which coordinates.
struct OutlineTexture {
  int texture = -1;
  std::string name;  // the texture's name, else its image's name; may be empty
  std::uint32_t texCoord = 0;
  std::uint32_t width = 0, height = 0;  // 0 when the image did not decode
};

struct OutlineMaterial {
  std::string name;
  OutlineAlphaMode alphaMode = OutlineAlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  bool unlit = false;
  glm::vec4 baseColorFactor{1.0f};
  float metallicFactor = 1.0f;
  float roughnessFactor = 1.0f;
  glm::vec3 emissiveFactor{0.0f};
  float emissiveStrength = 1.0f;
  std::optional<OutlineTexture> baseColorTexture;
  std::optional<OutlineTexture> metallicRoughnessTexture;
  std::optional<OutlineTexture> normalTexture;
  std::optional<OutlineTexture> occlusionTexture;
  std::optional<OutlineTexture> emissiveTexture;
};

class SceneOutline {
 public:
  // Reads the model as it stands (its current transforms and materials).
  static SceneOutline build(const engine::Model& model);

  // Nodes in depth-first order, parents first; the root (if any) is at position 0.
  const std::vector<OutlineNode>& nodes() const { return nodes_; }
  const std::vector<OutlineMaterial>& materials() const { return materials_; }
  // The position of the node with this id, or -1.
  int find(std::string_view id) const;

 private:
  std::vector<OutlineNode> nodes_;
  std::vector<OutlineMaterial> materials_;
};

}  // namespace ombrix
