// SceneOutline: a read-only description of the loaded model for the inspector: one row per node
// of the file's shown scene under a root row (stable ids, names, kinds, children, local
// transforms, bounds, geometry counts, mesh and material references), a summary of each
// material with a small thumbnail of its base-colour image, and the way back from an engine
// node to its row. It is plain data, built by the viewer core when a model is in place and
// replaced, never changed, afterwards; holders keep a shared pointer, so an outline stays
// readable after the model has gone. It refers to nothing of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Scene.h"

namespace ombrix {

enum class OutlineKind : std::uint8_t {
  Root,      // the model's root: the file's scene as a whole
  Mesh,      // draws geometry (its own or, as an instance, an earlier mesh's)
  Light,     // carries a light
  Camera,    // carries a camera
  Bone,      // a joint of a skin
  Skeleton,  // a skin's root joint, or a row standing for a skin whose joints share no root
  Empty,     // a plain transform: groups and everything else
};

// The scene tree's kind text: "root", "mesh", "light", "camera", "bone", "skeleton",
// "transformNode".
std::string_view outlineKindName(OutlineKind kind);
// The properties header's word for a kind: "Root", "Mesh", "Light", "Camera", "Bone",
// "Skeleton", "Node".
std::string_view outlineKindLabel(OutlineKind kind);

// Local transform as translation, rotation and scale (a file's matrix is decomposed; a matrix
// that is no such product keeps the nearest one).
struct OutlineTransform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};
OutlineTransform decomposeTransform(const engine::Transform& t);
// Rotation as Euler angles in degrees, applied in the order X, then Y, then Z
// (R = Rz * Ry * Rx).
glm::vec3 eulerXyzDegrees(const glm::quat& q);

struct OutlineNode {
  // "root"; "node_N" for the file's node N; "skin_K" for the row of skin K when its joints have
  // no common root. The same file always gives the same ids.
  std::string id;
  // The file node's name, else its mesh's, else "Node N"; the root's is the engine's root name
  // (the inspector shows the model's name there).
  std::string name;
  OutlineKind kind = OutlineKind::Empty;
  int parent = -1;            // row position; -1 for the root
  std::vector<int> children;  // row positions, in the file's order
  int depth = 0;
  // Rows are in depth-first order: this row's subtree is the positions [self, subtreeEnd).
  int subtreeEnd = 0;
  int engineNode = -1;  // the engine node this row stands for; -1 for a skin's row
  OutlineTransform local;
  engine::Aabb worldBounds;  // this row's subtree in the scene, as loaded (empty: none)
  engine::Aabb modelBounds;  // the same in the file's own units, before the scale to fit
  // The engine's mesh nodes this row draws: its mesh's primitives (one each), or, for a skin's
  // row, the meshes that skin deforms.
  std::vector<int> drawn;
  std::optional<int> mesh;          // the geometry of the first primitive
  std::optional<int> instanceOf;    // for an instance: the row of the mesh it repeats
  std::optional<int> material;      // the first primitive's, in materials(); none: default
  int otherMaterials = 0;           // further distinct materials among its primitives
  std::vector<int> materials;       // the materials its primitives use, each once, first first
  std::optional<int> light;         // the file's light index
  std::optional<int> camera;        // the file's camera index
  std::optional<int> skin;          // the skin that deforms its mesh (or that its row stands for)
  std::uint64_t vertexCount = 0;    // of its mesh, all primitives
  std::uint64_t triangleCount = 0;  // of its mesh, drawn per instance
  // Its subtree's totals, counted as the model summary counts (instances add nothing).
  std::uint64_t subtreeVertices = 0;
  std::uint64_t subtreeTriangles = 0;
  std::size_t instanceCount = 1;  // transforms it is drawn with (GPU instancing)
  // What the file says about the node (for the root: about the whole model); nothing when it
  // says nothing.
  std::optional<engine::Metadata> metadata;
};

enum class OutlineAlphaMode : std::uint8_t { Opaque, Mask, Blend };

// A material slot's texture: which texture, from which image, through which coordinates.
struct OutlineTexture {
  int texture = -1;
  std::string name;  // the texture's name, else its image's name; may be empty
  std::uint32_t texCoord = 0;
  std::uint32_t width = 0, height = 0;  // 0 when the image did not decode
};

// A small copy of an image, RGBA rows top first.
struct OutlineThumbnail {
  static constexpr std::uint32_t kSize = 64;  // the longer side at most
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct OutlineMaterial {
  std::string name;
  OutlineAlphaMode alphaMode = OutlineAlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  bool unlit = false;
  bool specularGlossiness = false;  // base colour: the diffuse colour; no metallic-roughness
  glm::vec4 baseColorFactor{1.0f};
  float metallicFactor = 1.0f;
  float roughnessFactor = 1.0f;
  glm::vec3 emissiveFactor{0.0f};
  float emissiveStrength = 1.0f;
  // Extensions the material uses, by their file names ("KHR_materials_clearcoat"...).
  std::vector<std::string> extensions;
  std::optional<OutlineTexture> baseColorTexture;
  std::optional<OutlineTexture> metallicRoughnessTexture;
  std::optional<OutlineTexture> normalTexture;
  std::optional<OutlineTexture> occlusionTexture;
  std::optional<OutlineTexture> emissiveTexture;
  // The base-colour image made small; none without a decoded one.
  std::optional<OutlineThumbnail> thumbnail;
  std::optional<engine::Metadata> metadata;  // what the file says about the material
};

// What the inspector writes for a material: "PBR Metallic-Roughness", "Specular-glossiness" or
// "Unlit", then the
// extensions in use; "Opaque", "Mask (cutoff 0.50)" or "Blend"; the texture slots in use.
std::string materialTypeText(const OutlineMaterial& m);
std::string alphaModeText(const OutlineMaterial& m);
std::vector<std::string_view> textureSlots(const OutlineMaterial& m);

// Lets the id index be searched with a string_view.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class SceneOutline {
 public:
  // Reads the model as it stands (its current transforms and materials).
  static SceneOutline build(const engine::Model& model);

  // Rows in depth-first order, parents first; the root (if any) is at position 0.
  const std::vector<OutlineNode>& nodes() const { return nodes_; }
  const std::vector<OutlineMaterial>& materials() const { return materials_; }
  // The position of the row with this id, or -1.
  int find(std::string_view id) const;
  // The row an engine node belongs to (a primitive's part belongs to its file node's row), or
  // -1.
  int rowOfEngineNode(int node) const;
  // The engine mesh nodes drawn by the subtrees of these rows, each once.
  std::vector<int> drawnBy(const std::vector<int>& rows) const;
  // Every engine node of the subtrees of these rows (the rows' own and the meshes they draw),
  // each once, ascending: what hiding the rows leaves out of the view.
  std::vector<int> nodesUnder(const std::vector<int>& rows) const;
  // The rows that draw with material `material`.
  std::vector<int> rowsUsingMaterial(int material) const;

 private:
  // Each row of the subtrees of `rows` (a row out of range is passed over).
  void forEachUnder(const std::vector<int>& rows,
                    const std::function<void(const OutlineNode&)>& visit) const;
  std::vector<OutlineNode> nodes_;
  std::vector<OutlineMaterial> materials_;
  std::vector<int> rowOfEngine_;
  // Ids to rows: a selection of thousands of rows is looked up once per id.
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> rowOfId_;
};

}  // namespace ombrix
