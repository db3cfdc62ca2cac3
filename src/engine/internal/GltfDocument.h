// The glTF 2.0 document as read from the JSON chunk, before it becomes engine scene content.
// Every index held here has been checked against the array it points into; every accessor and
// buffer view range has been checked against its buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine::internal {

using Attributes = std::vector<std::pair<std::string, std::uint32_t>>;  // name -> accessor

struct Buffer {
  std::uint64_t byteLength = 0;
  // The bytes: a view into the BIN chunk, or into `owned` for a data: URI. Empty when the
  // buffer's data is not available (an external URI, or a meshopt fallback buffer).
  std::span<const std::uint8_t> data;
  std::vector<std::uint8_t> owned;
  bool available = false;
};

struct MeshoptCompression {
  std::uint32_t buffer = 0;
  std::uint64_t byteOffset = 0;
  std::uint64_t byteLength = 0;
  std::uint32_t byteStride = 0;
  std::uint32_t count = 0;
  enum class Mode : std::uint8_t { Attributes, Triangles, Indices } mode = Mode::Attributes;
  enum class Filter : std::uint8_t {
    None,
    Octahedral,
    Quaternion,
    Exponential,
    Color,  // the ratified extension's only
  } filter = Filter::None;
};

struct BufferView {
  std::uint32_t buffer = 0;
  std::uint64_t byteOffset = 0;
  std::uint64_t byteLength = 0;
  std::uint32_t byteStride = 0;  // 0: tightly packed
  std::optional<MeshoptCompression> meshopt;
};

enum class ComponentType : std::uint16_t {
  Byte = 5120,
  UnsignedByte = 5121,
  Short = 5122,
  UnsignedShort = 5123,
  UnsignedInt = 5125,
  Float = 5126,
};

enum class AccessorType : std::uint8_t { Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };

std::uint32_t componentSize(ComponentType type);
// What a normalized integer component is divided by (1 for the types that cannot be normalized).
float normalizedDivisor(ComponentType type);
std::uint32_t componentCount(AccessorType type);
// Size of one element, with the column padding the glTF specification gives small matrices.
std::uint32_t elementSize(AccessorType type, ComponentType component);
const char* accessorTypeName(AccessorType type);

struct SparseAccessor {
  std::uint32_t count = 0;
  std::uint32_t indicesView = 0;
  std::uint64_t indicesOffset = 0;
  ComponentType indicesType = ComponentType::UnsignedInt;
  std::uint32_t valuesView = 0;
  std::uint64_t valuesOffset = 0;
};

struct Accessor {
  std::optional<std::uint32_t> bufferView;  // absent: all zeros (plus sparse values)
  std::uint64_t byteOffset = 0;
  ComponentType componentType = ComponentType::Float;
  bool normalized = false;
  std::uint32_t count = 0;
  AccessorType type = AccessorType::Scalar;
  std::vector<double> min;
  std::vector<double> max;
  std::optional<SparseAccessor> sparse;
};

struct DracoCompression {
  std::uint32_t bufferView = 0;
  std::vector<std::pair<std::string, std::uint32_t>> attributes;  // name -> Draco unique id
};

struct Primitive {
  Attributes attributes;
  std::optional<std::uint32_t> indices;
  std::optional<std::uint32_t> material;
  PrimitiveMode mode = PrimitiveMode::Triangles;
  std::vector<Attributes> targets;
  std::optional<DracoCompression> draco;
  std::vector<VariantMaterial> variantMaterials;  // KHR_materials_variants, every index checked

  std::optional<std::uint32_t> attribute(std::string_view name) const {
    for (const auto& [n, a] : attributes)
      if (n == name) return a;
    return std::nullopt;
  }
};

struct Mesh {
  std::string name;
  std::vector<Primitive> primitives;
  std::vector<float> weights;
};

struct Node {
  std::string name;
  std::optional<std::uint32_t> mesh;
  std::optional<std::uint32_t> skin;
  std::optional<std::uint32_t> camera;
  std::optional<std::uint32_t> light;
  std::vector<std::uint32_t> children;
  Transform transform;
  std::vector<float> weights;
  Attributes instancing;  // EXT_mesh_gpu_instancing
  bool visible = true;    // KHR_node_visibility
  int metadata = -1;      // KHR_xmp_json_ld packet
};

struct SceneDef {
  std::string name;
  std::vector<std::uint32_t> nodes;
};

struct SkinDef {
  std::string name;
  std::optional<std::uint32_t> inverseBindMatrices;
  std::optional<std::uint32_t> skeleton;
  std::vector<std::uint32_t> joints;
  std::string fault;  // why the skin cannot be used; empty when it can
};

struct AnimationSamplerDef {
  std::uint32_t input = 0;
  std::uint32_t output = 0;
  Interpolation interpolation = Interpolation::Linear;
};

struct AnimationChannelDef {
  std::uint32_t sampler = 0;
  std::optional<std::uint32_t> node;
  std::optional<AnimationPath> path;  // absent: a path we do not animate
  std::string pathName;
  std::optional<std::string> pointer;  // KHR_animation_pointer, for the path "pointer"
  std::string fault;  // why the channel targets nothing; empty when its target exists
};

struct AnimationDef {
  std::string name;
  std::vector<AnimationChannelDef> channels;
  std::vector<AnimationSamplerDef> samplers;
};

struct TextureDef {
  std::string name;
  std::optional<std::uint32_t> source;
  std::optional<std::uint32_t> fallback;  // the plain image behind a preferred WebP one
  std::optional<std::uint32_t> sampler;
};

struct ImageDef {
  std::string name;
  std::string mimeType;
  std::optional<std::uint32_t> bufferView;
  std::string uri;
};

struct Document {
  std::vector<Buffer> buffers;
  std::vector<BufferView> bufferViews;
  std::vector<Accessor> accessors;
  std::vector<Mesh> meshes;
  std::vector<Node> nodes;
  std::vector<SceneDef> scenes;
  std::optional<std::uint32_t> scene;
  std::vector<SkinDef> skins;
  std::vector<AnimationDef> animations;
  std::vector<Material> materials;  // texture indices already checked
  std::vector<TextureDef> textures;
  std::vector<ImageDef> images;
  std::vector<Sampler> samplers;
  std::vector<Camera> cameras;
  std::vector<Light> lights;
  std::vector<Metadata> metadata;  // KHR_xmp_json_ld packets
  int assetMetadata = -1;
  std::vector<std::string> variantNames;  // KHR_materials_variants
  // Entries of the variants extension that were left out: the part, and the whole message.
  std::vector<std::pair<std::string, std::string>> variantFaults;
  // Optional extensions the file uses that the viewer does not carry out (in the file's order,
  // each once).
  std::vector<std::string> extensionsNotDrawn;
};

}  // namespace ombrix::engine::internal
