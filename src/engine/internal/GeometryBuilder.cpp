#include "engine/internal/GeometryBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/internal/DracoDecoder.h"
#include "platform/Log.h"

namespace ombrix::engine::internal {
namespace {

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

template <class V>
std::vector<V> toVectors(const std::vector<float>& values) {
  constexpr std::size_t n = sizeof(V) / sizeof(float);
  std::vector<V> out(values.size() / n);
  if (!out.empty()) std::memcpy(out.data(), values.data(), out.size() * sizeof(V));
  return out;
}

std::vector<glm::u16vec4> toJoints(const std::vector<float>& values, const std::string& what) {
  std::vector<glm::u16vec4> out(values.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    if (!(v >= 0.0f && v <= 65535.0f)) throw GltfError(what + ": joint index out of range");
    out[i / 4][static_cast<int>(i % 4)] = static_cast<std::uint16_t>(v);
  }
  return out;
}

std::uint32_t expectedComponents(std::string_view name, const Accessor& a) {
  if (name == "POSITION" || name == "NORMAL") return 3;
  if (name == "TANGENT" || name.rfind("JOINTS_", 0) == 0 || name.rfind("WEIGHTS_", 0) == 0)
    return 4;
  if (name.rfind("TEXCOORD_", 0) == 0) return 2;
  if (name == "COLOR_0") return a.type == AccessorType::Vec3 ? 3 : 4;
  return 0;  // not kept
}

void store(Geometry& g, std::string_view name, std::vector<float> values, std::uint32_t components,
           const std::string& what) {
  if (name == "POSITION")
    g.positions = toVectors<glm::vec3>(values);
  else if (name == "NORMAL")
    g.normals = toVectors<glm::vec3>(values);
  else if (name == "TANGENT")
    g.tangents = toVectors<glm::vec4>(values);
  else if (name == "TEXCOORD_0")
    g.uv0 = toVectors<glm::vec2>(values);
  else if (name == "TEXCOORD_1")
    g.uv1 = toVectors<glm::vec2>(values);
  else if (name == "WEIGHTS_0")
    g.weights0 = toVectors<glm::vec4>(values);
  else if (name == "WEIGHTS_1")
    g.weights1 = toVectors<glm::vec4>(values);
  else if (name == "JOINTS_0")
    g.joints0 = toJoints(values, what);
  else if (name == "JOINTS_1")
    g.joints1 = toJoints(values, what);
  else if (name == "COLOR_0") {
    if (components == 4) {
      g.colors = toVectors<glm::vec4>(values);
    } else {
      g.colors.resize(values.size() / 3);
      for (std::size_t i = 0; i < g.colors.size(); ++i)
        g.colors[i] = glm::vec4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 1.0f);
    }
  }
}

// Reads straight into the geometry's arrays; the other attributes go through store().
void readAttribute(Geometry& g, AccessorReader& reader, std::string_view name,
                   std::uint32_t accessor, std::uint32_t components, const std::string& use) {
  if (name == "POSITION")
    g.positions = reader.read<glm::vec3>(accessor, use);
  else if (name == "NORMAL")
    g.normals = reader.read<glm::vec3>(accessor, use);
  else if (name == "TANGENT")
    g.tangents = reader.read<glm::vec4>(accessor, use);
  else if (name == "TEXCOORD_0")
    g.uv0 = reader.read<glm::vec2>(accessor, use);
  else if (name == "TEXCOORD_1")
    g.uv1 = reader.read<glm::vec2>(accessor, use);
  else if (name == "WEIGHTS_0")
    g.weights0 = reader.read<glm::vec4>(accessor, use);
  else if (name == "WEIGHTS_1")
    g.weights1 = reader.read<glm::vec4>(accessor, use);
  else if (name == "COLOR_0" && components == 4)
    g.colors = reader.read<glm::vec4>(accessor, use);
  else
    store(g, name, reader.floats(accessor, components, use), components, use);
}

template <class V>
void checkCount(const std::vector<V>& values, std::size_t vertices, const char* name,
                const std::string& what) {
  if (!values.empty() && values.size() != vertices) {
    throw GltfError(what + ": " + name + " has " + str(values.size()) + " elements, POSITION has " +
                    str(vertices));
  }
}

// The declared box of a POSITION accessor, in the same units as the decoded positions.
std::optional<Aabb> declaredBounds(const Accessor& a) {
  if (a.min.size() != 3 || a.max.size() != 3) return std::nullopt;
  float scale = 1.0f;
  if (a.normalized) {
    switch (a.componentType) {
      case ComponentType::Byte:
        scale = 1.0f / 127.0f;
        break;
      case ComponentType::UnsignedByte:
        scale = 1.0f / 255.0f;
        break;
      case ComponentType::Short:
        scale = 1.0f / 32767.0f;
        break;
      case ComponentType::UnsignedShort:
        scale = 1.0f / 65535.0f;
        break;
      default:
        break;
    }
  }
  Aabb box;
  for (int i = 0; i < 3; ++i) {
    box.min[i] = static_cast<float>(a.min[static_cast<std::size_t>(i)]) * scale;
    box.max[i] = static_cast<float>(a.max[static_cast<std::size_t>(i)]) * scale;
    if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i]) || box.min[i] > box.max[i])
      return std::nullopt;
  }
  return box;
}

// Draco quantizes positions, so its vertices may lie slightly outside the declared box.
Aabb boundsOf(const std::vector<glm::vec3>& positions, const Accessor& accessor, float tolerance,
              const std::string& what) {
  bool finite = true;
  const Aabb data = vertexBounds(positions, &finite);
  if (!finite)
    log::warning(what +
                 ": POSITION holds values that are not finite; they are left out of its bounds");
  auto declared = declaredBounds(accessor);
  if (!declared || data.empty()) return data;
  const glm::vec3 slack =
      tolerance * glm::max(glm::vec3(1.0f), glm::abs(data.max) + glm::abs(data.min));
  const bool encloses = glm::all(glm::lessThanEqual(declared->min, data.min + slack)) &&
                        glm::all(glm::greaterThanEqual(declared->max, data.max - slack));
  if (!encloses) {
    log::warning(
        what +
        ": declared POSITION bounds do not enclose its vertices; using the vertices' bounds");
    return data;
  }
  return *declared;
}

}  // namespace

Aabb vertexBounds(const std::vector<glm::vec3>& positions, bool* allFinite) {
  // Fast pass: x - x is 0 for every finite x and NaN for infinities and NaN.
  glm::vec3 lo(std::numeric_limits<float>::infinity());
  glm::vec3 hi(-std::numeric_limits<float>::infinity());
  float check = 0.0f;
  for (const glm::vec3& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    check += (p.x - p.x) + (p.y - p.y) + (p.z - p.z);
  }
  const bool finite = check == 0.0f;
  if (allFinite) *allFinite = finite;
  Aabb box;
  if (finite) {
    if (!positions.empty()) {
      box.min = lo;
      box.max = hi;
    }
    return box;
  }
  for (const glm::vec3& p : positions)
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) box.extend(p);
  return box;
}

Geometry buildGeometry(const Document& doc, AccessorReader& reader, BufferData& data,
                       Budget& budget, std::uint32_t meshIndex, std::uint32_t primitiveIndex) {
  const Mesh& mesh = doc.meshes[meshIndex];
  const Primitive& prim = mesh.primitives[primitiveIndex];
  const std::string what = "Mesh " + str(meshIndex) + " primitive " + str(primitiveIndex);
  Geometry g;
  g.name = mesh.name;
  g.mode = prim.mode;

  std::optional<DracoMesh> draco;
  if (prim.draco) {
    std::span<const std::uint8_t> bytes = data.view(prim.draco->bufferView);
    draco = DracoMesh::decode(bytes);
    if (!draco) throw GltfError(what + ": Draco data cannot be decoded");
  }

  for (const auto& [name, accessorIndex] : prim.attributes) {
    const Accessor& accessor = doc.accessors[accessorIndex];
    const std::uint32_t components = expectedComponents(name, accessor);
    if (components == 0) continue;
    const std::string use = what + " " + name;
    std::optional<std::uint32_t> dracoId;
    if (draco) {
      for (const auto& [dname, id] : prim.draco->attributes)
        if (dname == name) dracoId = id;
    }
    if (dracoId) {
      if (draco->pointCount() != accessor.count) {
        throw GltfError(use + ": Draco data holds " + str(draco->pointCount()) +
                        " vertices, accessor " + str(accessorIndex) + " declares " +
                        str(accessor.count));
      }
      budget.take(std::uint64_t{draco->pointCount()} * components * sizeof(float), use);
      auto values = draco->attribute(*dracoId, components);
      if (!values)
        throw GltfError(use + ": Draco attribute " + str(*dracoId) +
                        " is missing or has another size");
      store(g, name, std::move(*values), components, use);
    } else {
      readAttribute(g, reader, name, accessorIndex, components, use);
    }
  }

  const std::size_t vertices = g.positions.size();
  if (!prim.attribute("POSITION")) log::warning(what + " has no POSITION; it is left empty");
  checkCount(g.normals, vertices, "NORMAL", what);
  checkCount(g.tangents, vertices, "TANGENT", what);
  checkCount(g.uv0, vertices, "TEXCOORD_0", what);
  checkCount(g.uv1, vertices, "TEXCOORD_1", what);
  checkCount(g.colors, vertices, "COLOR_0", what);
  checkCount(g.joints0, vertices, "JOINTS_0", what);
  checkCount(g.joints1, vertices, "JOINTS_1", what);
  checkCount(g.weights0, vertices, "WEIGHTS_0", what);
  checkCount(g.weights1, vertices, "WEIGHTS_1", what);

  if (draco) {
    budget.take(std::uint64_t{draco->pointCount()} * 3 * sizeof(std::uint32_t), what);
    g.indices = draco->indices();
    g.indexed = true;
  } else if (prim.indices) {
    g.indices = reader.uints(*prim.indices, 1, what + " indices");
    g.indexed = true;
  }
  // One pass for the largest index; the search for the message only runs on a broken file.
  std::uint32_t largest = 0;
  for (std::uint32_t index : g.indices) largest = std::max(largest, index);
  if (!g.indices.empty() && largest >= vertices) {
    for (std::uint32_t index : g.indices) {
      if (index >= vertices) {
        throw GltfError(what + ": index " + str(index) + " is out of range (" + str(vertices) +
                        " vertices)");
      }
    }
  }

  for (std::size_t t = 0; t < prim.targets.size(); ++t) {
    MorphTarget target;
    for (const auto& [name, accessorIndex] : prim.targets[t]) {
      const std::string use = what + " target " + str(t) + " " + name;
      std::vector<glm::vec3>* dest = name == "POSITION"  ? &target.positions
                                     : name == "NORMAL"  ? &target.normals
                                     : name == "TANGENT" ? &target.tangents
                                                         : nullptr;
      if (!dest) continue;
      *dest = reader.read<glm::vec3>(accessorIndex, use);
      checkCount(*dest, vertices, name.c_str(), what + " target " + str(t));
    }
    g.morphTargets.push_back(std::move(target));
  }
  g.morphWeights = mesh.weights;
  g.morphWeights.resize(g.morphTargets.size(), 0.0f);

  if (auto position = prim.attribute("POSITION")) {
    g.localBounds = boundsOf(g.positions, doc.accessors[*position], draco ? 1e-2f : 1e-4f, what);
  }
  return g;
}

}  // namespace ombrix::engine::internal
