// Engine scene content: what an import produces, on the CPU only. The renderer creates its GPU
// resources from it later; nothing here needs a GPU. A Model owns all of its data.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>

#include "engine/VertexArray.h"

namespace ombrix::engine {

// Axis-aligned box; an empty box has min > max.
struct Aabb {
  glm::vec3 min{std::numeric_limits<float>::infinity()};
  glm::vec3 max{-std::numeric_limits<float>::infinity()};

  bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  void extend(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void extend(const Aabb& box);
  // The box that encloses this box after the transform.
  Aabb transformed(const glm::mat4& m) const;
  glm::vec3 size() const { return empty() ? glm::vec3(0.0f) : max - min; }
  glm::vec3 center() const { return empty() ? glm::vec3(0.0f) : (min + max) * 0.5f; }
};

enum class PrimitiveMode : std::uint8_t {
  Points = 0,
  Lines = 1,
  LineLoop = 2,
  LineStrip = 3,
  Triangles = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

struct MorphTarget {
  std::vector<glm::vec3> positions;  // deltas; empty when the target does not move positions
  std::vector<glm::vec3> normals;
  std::vector<glm::vec3> tangents;
};

// The vertex data of one glTF primitive, shared by the mesh that owns it and its instances.
// Every attribute array is either empty or holds one entry per vertex. Arrays read from a file
// whose bytes lie as they are kept refer to the file's bytes (see VertexArray.h).
struct Geometry {
  std::string name;  // the glTF mesh's name
  PrimitiveMode mode = PrimitiveMode::Triangles;
  VertexArray<glm::vec3> positions;
  VertexArray<glm::vec3> normals;
  VertexArray<glm::vec4> tangents;
  VertexArray<glm::vec2> uv0;
  VertexArray<glm::vec2> uv1;
  VertexArray<glm::vec4> colors;  // COLOR_0; vec3 colours get alpha 1
  VertexArray<glm::u16vec4> joints0;
  VertexArray<glm::u16vec4> joints1;
  VertexArray<glm::vec4> weights0;
  VertexArray<glm::vec4> weights1;
  bool indexed = false;
  VertexArray<std::uint32_t> indices;  // valid: every index < vertexCount()
  std::vector<MorphTarget> morphTargets;
  std::vector<float> morphWeights;  // default weights, one per target
  Aabb localBounds;                 // empty when the geometry has no vertex

  std::size_t vertexCount() const { return positions.size(); }
  std::size_t elementCount() const { return indexed ? indices.size() : positions.size(); }
};

// Local transform as translation, rotation and scale; a glTF matrix that is not a TRS keeps its
// exact value in `matrix`.
struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::optional<glm::mat4> matrix;

  glm::mat4 local() const;
};

enum class NodeKind : std::uint8_t {
  Transform,  // no geometry (groups, joints, cameras, lights, the root)
  Mesh,       // owns its geometry
  Instance,   // draws the geometry of an earlier mesh
};

struct SceneNode {
  std::string name;
  NodeKind kind = NodeKind::Transform;
  int parent = -1;
  std::vector<int> children;
  Transform transform;
  int geometry = -1;    // Mesh and Instance
  int material = -1;    // -1: the renderer's default material
  int sourceMesh = -1;  // Instance: the node that owns the geometry
  int skin = -1;
  int camera = -1;
  int light = -1;
  int gltfNode = -1;  // the glTF node it comes from; -1 for the root
  int metadata = -1;  // in Model::metadata; -1: none
  // Whether the file shows the node and its subtree (KHR_node_visibility; clips may change it).
  // A node shows only when it and every ancestor are visible.
  bool visible = true;
  std::vector<float> morphWeights;  // node weights, else the mesh's
  // EXT_mesh_gpu_instancing: the geometry is drawn once per transform, relative to this node.
  std::vector<glm::mat4> instanceTransforms;
};

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend };

struct TextureTransform {
  glm::vec2 offset{0.0f};
  float rotation = 0.0f;
  glm::vec2 scale{1.0f};
  std::optional<std::uint32_t> texCoord;
};

struct TextureRef {
  int texture = -1;
  std::uint32_t texCoord = 0;
  float scale = 1.0f;  // normal scale or occlusion strength
  std::optional<TextureTransform> transform;

  bool present() const { return texture >= 0; }
};

// A physically based material with the extensions we keep: metallic-roughness, or
// specular-glossiness when `specularGlossiness` is set (the diffuse colour and its texture are
// then kept in the base colour's fields, and the metallic-roughness values are not drawn).
struct Material {
  std::string name;
  glm::vec4 baseColorFactor{1.0f};
  TextureRef baseColorTexture;
  float metallicFactor = 1.0f;
  float roughnessFactor = 1.0f;
  TextureRef metallicRoughnessTexture;
  TextureRef normalTexture;
  TextureRef occlusionTexture;
  TextureRef emissiveTexture;
  glm::vec3 emissiveFactor{0.0f};
  float emissiveStrength = 1.0f;  // KHR_materials_emissive_strength
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  bool unlit = false;  // KHR_materials_unlit
  // The layers the KHR_materials_* extensions add, each present only when the file names its
  // extension on this material; absent layers cost the renderer nothing.
  struct Specular {  // KHR_materials_specular
    float factor = 1.0f;
    TextureRef texture;  // A channel
    glm::vec3 colorFactor{1.0f};
    TextureRef colorTexture;  // RGB, sRGB
  };
  struct Clearcoat {  // KHR_materials_clearcoat
    float factor = 0.0f;
    TextureRef texture;  // R
    float roughnessFactor = 0.0f;
    TextureRef roughnessTexture;  // G
    TextureRef normalTexture;
  };
  struct Sheen {  // KHR_materials_sheen
    glm::vec3 colorFactor{0.0f};
    TextureRef colorTexture;  // RGB, sRGB
    float roughnessFactor = 0.0f;
    TextureRef roughnessTexture;  // A
  };
  struct Transmission {  // KHR_materials_transmission
    float factor = 0.0f;
    TextureRef texture;  // R
  };
  struct Volume {  // KHR_materials_volume
    float thicknessFactor = 0.0f;
    TextureRef thicknessTexture;  // G
    float attenuationDistance = std::numeric_limits<float>::infinity();
    glm::vec3 attenuationColor{1.0f};
  };
  struct Iridescence {  // KHR_materials_iridescence
    float factor = 0.0f;
    TextureRef texture;  // R
    float ior = 1.3f;
    float thicknessMinimum = 100.0f;  // nanometres
    float thicknessMaximum = 400.0f;
    TextureRef thicknessTexture;  // G
  };
  struct Anisotropy {  // KHR_materials_anisotropy
    float strength = 0.0f;
    float rotation = 0.0f;  // radians, counter-clockwise from the tangent
    TextureRef texture;     // RG direction, B strength
  };
  struct SpecularGlossiness {              // KHR_materials_pbrSpecularGlossiness
    glm::vec3 specularFactor{1.0f};        // F0
    float glossinessFactor = 1.0f;         // 1 - perceptual roughness
    TextureRef specularGlossinessTexture;  // RGB specular (sRGB), A glossiness (linear)
  };
  struct DiffuseTransmission {  // KHR_materials_diffuse_transmission
    float factor = 0.0f;
    TextureRef texture;  // A
    glm::vec3 colorFactor{1.0f};
    TextureRef colorTexture;  // RGB, sRGB
  };
  float ior = 1.5f;  // KHR_materials_ior
  std::optional<Specular> specular;
  std::optional<Clearcoat> clearcoat;
  std::optional<Sheen> sheen;
  std::optional<Transmission> transmission;
  std::optional<Volume> volume;
  std::optional<Iridescence> iridescence;
  std::optional<Anisotropy> anisotropy;
  std::optional<SpecularGlossiness> specularGlossiness;
  std::optional<DiffuseTransmission> diffuseTransmission;
  float dispersion = 0.0f;  // KHR_materials_dispersion: 20 / Abbe number, through volumes
  int metadata = -1;        // in Model::metadata (KHR_xmp_json_ld); -1: none
};

// How a texture's bytes are read: colour in sRGB (filtered in linear light), data as they are.
enum class TexelSpace : std::uint8_t { Srgb = 0, Linear = 1 };

// Decoded image: 8-bit RGBA, rows top first, so texture coordinate v = 0 is the top row.
struct Image {
  std::string name;
  std::string mimeType;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // empty when not decoded
  // Mipmap levels 1 to 1 x 1 one after the other (see MipChain.h), made beside the decoding for
  // each space the file's materials read the image in; indexed by TexelSpace, empty when not made.
  std::vector<std::uint8_t> mips[2];
  // How the file stores the image when people want to know ("KTX2 ETC1S"); empty for the common
  // picture formats, which the MIME type names.
  std::string encoding;
  // Levels 1 and smaller that the file itself carries (the same layout as `mips`), counted in
  // `carriedLevels`; a chain is completed from them instead of being made from level 0.
  std::vector<std::uint8_t> carriedMips;
  std::uint32_t carriedLevels = 0;

  bool decoded() const { return !rgba.empty(); }
};

enum class Filter : std::uint16_t {
  Unset = 0,
  Nearest = 9728,
  Linear = 9729,
  NearestMipmapNearest = 9984,
  LinearMipmapNearest = 9985,
  NearestMipmapLinear = 9986,
  LinearMipmapLinear = 9987,
};
enum class Wrap : std::uint16_t { Repeat = 10497, ClampToEdge = 33071, MirroredRepeat = 33648 };

struct Sampler {
  std::string name;
  Filter magFilter = Filter::Unset;
  Filter minFilter = Filter::Unset;
  Wrap wrapS = Wrap::Repeat;
  Wrap wrapT = Wrap::Repeat;
};

struct Texture {
  std::string name;
  int image = -1;  // -1 or an image that failed to decode: the texture stays empty
  int sampler = -1;
};

struct Skin {
  std::string name;
  std::vector<int> joints;  // scene node indices; -1 for a joint outside the shown scene
  std::vector<glm::mat4> inverseBindMatrices;  // one per joint
  int skeleton = -1;
};

// Property: a value of a material, light, camera or node named by the channel's pointer.
enum class AnimationPath : std::uint8_t { Translation, Rotation, Scale, Weights, Property };

// The values a clip may move besides node transforms and morph weights (KHR_animation_pointer).
enum class AnimatedProperty : std::uint8_t {
  // Material (index: the material)
  BaseColorFactor,  // 4
  MetallicFactor,
  RoughnessFactor,
  EmissiveFactor,  // 3
  EmissiveStrength,
  AlphaCutoff,
  NormalScale,
  OcclusionStrength,
  TextureOffset,  // 2, of `slot`'s texture transform
  TextureRotation,
  TextureScale,  // 2
  Ior,
  SpecularFactor,
  SpecularColorFactor,  // 3
  ClearcoatFactor,
  ClearcoatRoughnessFactor,
  SheenColorFactor,  // 3
  SheenRoughnessFactor,
  TransmissionFactor,
  ThicknessFactor,
  AttenuationDistance,
  AttenuationColor,  // 3
  IridescenceFactor,
  IridescenceIor,
  IridescenceThicknessMinimum,
  IridescenceThicknessMaximum,
  AnisotropyStrength,
  AnisotropyRotation,
  Dispersion,
  // Light (index: the light)
  LightColor,  // 3
  LightIntensity,
  LightRange,
  LightInnerConeAngle,
  LightOuterConeAngle,
  // Camera (index: the camera)
  CameraYfov,
  CameraAspectRatio,
  CameraXmag,
  CameraYmag,
  CameraZnear,
  CameraZfar,
  // Node (index: the engine node); a key other than 0 shows the node
  NodeVisible,
};

// The material texture whose transform a TextureOffset, TextureRotation or TextureScale moves.
enum class TextureSlot : std::uint8_t { BaseColor, MetallicRoughness, Normal, Occlusion, Emissive };

struct PropertyTarget {
  AnimatedProperty property = AnimatedProperty::BaseColorFactor;
  int index = -1;
  TextureSlot slot = TextureSlot::BaseColor;
};
enum class Interpolation : std::uint8_t { Step, Linear, CubicSpline };

// Animation time is counted in frames: glTF seconds x kFramesPerSecond, and playback advances
// that many frames per second of wall time (times its speed ratio).
inline constexpr float kFramesPerSecond = 60.0f;

// One animated property of one node. Keys are frame numbers (glTF seconds x kFramesPerSecond),
// ascending.
// values holds `components` floats per key (three times that for CUBICSPLINE: in-tangent,
// value, out-tangent); rotations are x, y, z, w.
struct TargetedAnimation {
  int node = -1;  // -1 for a property's animation
  AnimationPath path = AnimationPath::Translation;
  PropertyTarget property;  // for AnimationPath::Property
  Interpolation interpolation = Interpolation::Linear;
  std::uint32_t components = 3;
  std::vector<float> frames;
  std::vector<float> values;
};

// One glTF animation. Every channel spans [from, to].
struct AnimationGroup {
  std::string name;
  float from = 0.0f;
  float to = 0.0f;
  std::vector<TargetedAnimation> animations;
};

struct Camera {
  std::string name;
  bool perspective = true;
  float yfov = 0.8f;
  float aspectRatio = 0.0f;  // 0: follow the viewport
  float znear = 0.1f;
  float zfar = 0.0f;  // 0: infinite
  float xmag = 1.0f;
  float ymag = 1.0f;
};

struct Light {
  enum class Type : std::uint8_t { Directional, Point, Spot };
  std::string name;
  Type type = Type::Point;
  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  float range = 0.0f;  // 0: unlimited
  float innerConeAngle = 0.0f;
  float outerConeAngle = 0.7853982f;
};

// KHR_materials_variants: named sets of other materials for the model's primitives.
struct VariantMaterial {
  int variant = -1;
  int material = -1;
};
struct PrimitiveVariants {
  int fileMaterial = -1;                  // the primitive's own material (-1: the default one)
  std::vector<VariantMaterial> mappings;  // at most one per variant; every index valid
};
struct MaterialVariants {
  std::vector<std::string> names;
  // Per geometry (a glTF primitive); empty when the file names no variant.
  std::vector<PrimitiveVariants> byGeometry;
};

// What a file says about itself or one of its parts (KHR_xmp_json_ld), as text to show; links
// stay text. Empty fields were not given.
struct Metadata {
  std::string title;
  std::string creator;
  std::string license;
  std::string rights;
  bool empty() const {
    return title.empty() && creator.empty() && license.empty() && rights.empty();
  }
};

// The root is always the first node; it is shown as "__root__", a name a file node may carry
// too, so the root is known by its index, never by its name.
inline constexpr int kRootNode = 0;
inline constexpr const char* kRootName = "__root__";

// A part of the file that the import left out (or changed) and why, as it was logged. Parts that
// break the same rule share a group, so that they can be listed together.
struct ImportWarning {
  std::string part;     // "Mesh 0 primitive 1", "Image 2", "Animation 0 channel 3", ...
  std::string group;    // "broken primitive", "image not decoded", ...
  std::string message;  // the whole line
};

// The content of one imported file. nodes[kRootNode] is the root; it turns glTF's right-handed
// space into the engine's left-handed, Y-up one.
class FileBytes;

struct Model {
  std::vector<SceneNode> nodes;
  std::vector<int> meshes;  // Mesh and Instance nodes, plus the root first, in import order
  std::vector<Geometry> geometries;
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Image> images;
  std::vector<Sampler> samplers;
  std::vector<Skin> skins;
  std::vector<Camera> cameras;
  std::vector<Light> lights;
  std::vector<AnimationGroup> animationGroups;
  MaterialVariants variants;
  // The file's metadata packets; the asset's is the whole model's (-1: none).
  std::vector<Metadata> metadata;
  int assetMetadata = -1;
  std::vector<ImportWarning> warnings;  // what the import left out, in the order it was found
  // The file's bytes when geometry refers to them and they can be given back piecewise (a .glb
  // read from disk); the upload shares or drops them (see FileBytes.h).
  std::shared_ptr<FileBytes> fileBytes;

  const SceneNode& root() const { return nodes[kRootNode]; }
  SceneNode& root() { return nodes[kRootNode]; }
  static bool isRoot(int node) { return node == kRootNode; }
  glm::mat4 worldMatrix(int node) const;
  // The nodes the file hides as it stands now: those that are not visible and everything below
  // them, ascending.
  std::vector<int> hiddenByFile() const;
  // Whether the file shows the node now (it and every ancestor visible).
  bool shownByFile(int node) const;
  // World box of a node and its descendants that have vertices (instance transforms included).
  Aabb worldBounds(int node) const;
  // Every mesh node takes the material that `variant` maps its primitive to, or its primitive's
  // own material where the variant maps none; a variant outside the list (-1) restores the
  // file's materials everywhere.
  void applyMaterialVariant(int variant);
};

}  // namespace ombrix::engine
