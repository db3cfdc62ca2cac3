#include "engine/internal/GeometryBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <variant>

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

std::vector<glm::vec4> rgbToRgba(const std::vector<float>& values) {
  std::vector<glm::vec4> out(values.size() / 3);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = glm::vec4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 1.0f);
  return out;
}

// How an attribute's values are kept. Integer data is normalised by the reader when its accessor
// says so; joint indices are the exception: they stay whole numbers.
enum class Values : std::uint8_t {
  Floats,        // float vectors of `components` each
  Colors,        // RGB or RGBA by the accessor's type; RGB gets alpha 1
  JointIndices,  // unsigned 16-bit indices, checked to fit
};

using Member =
    std::variant<std::monostate,  // read, so that it is checked, but not kept
                 VertexArray<glm::vec2> Geometry::*, VertexArray<glm::vec3> Geometry::*,
                 VertexArray<glm::vec4> Geometry::*, VertexArray<glm::u16vec4> Geometry::*>;

struct AttributeSlot {
  std::string_view name;  // exact, or the prefix of a family when it ends in '_'
  Member member;
  std::uint32_t components;
  Values values;
  std::vector<glm::vec3> MorphTarget::*target;  // the morph target delta it has, if any
};

// Every vertex attribute the importer reads. The order is the order in which vertex counts are
// checked, so it decides which mismatch a broken file reports.
const AttributeSlot kAttributes[] = {
    {"POSITION", &Geometry::positions, 3, Values::Floats, &MorphTarget::positions},
    {"NORMAL", &Geometry::normals, 3, Values::Floats, &MorphTarget::normals},
    {"TANGENT", &Geometry::tangents, 4, Values::Floats, &MorphTarget::tangents},
    {"TEXCOORD_0", &Geometry::uv0, 2, Values::Floats, nullptr},
    {"TEXCOORD_1", &Geometry::uv1, 2, Values::Floats, nullptr},
    {"COLOR_0", &Geometry::colors, 4, Values::Colors, nullptr},
    {"JOINTS_0", &Geometry::joints0, 4, Values::JointIndices, nullptr},
    {"JOINTS_1", &Geometry::joints1, 4, Values::JointIndices, nullptr},
    {"WEIGHTS_0", &Geometry::weights0, 4, Values::Floats, nullptr},
    {"WEIGHTS_1", &Geometry::weights1, 4, Values::Floats, nullptr},
    {"TEXCOORD_", std::monostate{}, 2, Values::Floats, nullptr},
    {"JOINTS_", std::monostate{}, 4, Values::Floats, nullptr},
    {"WEIGHTS_", std::monostate{}, 4, Values::Floats, nullptr},
};

const AttributeSlot* findAttribute(std::string_view name) {
  for (const AttributeSlot& slot : kAttributes)
    if (slot.name == name) return &slot;
  for (const AttributeSlot& slot : kAttributes)
    if (slot.name.ends_with('_') && name.starts_with(slot.name)) return &slot;
  return nullptr;
}

std::uint32_t componentsOf(const AttributeSlot& slot, const Accessor& accessor) {
  if (slot.values == Values::Colors && accessor.type == AccessorType::Vec3) return 3;
  return slot.components;
}

// One attribute's values: from its accessor, or already decoded from Draco data.
struct AttributeSource {
  AccessorReader& reader;
  std::uint32_t accessor;
  std::uint32_t components;
  std::optional<std::vector<float>> decoded;
  const std::string& use;

  std::vector<float> floats() {
    if (decoded) return std::move(*decoded);
    return reader.floats(accessor, components, use);
  }
  template <class V>
  VertexArray<V> vectors() {
    if (decoded) return toVectors<V>(*decoded);
    return reader.array<V>(accessor, use);
  }
};

void keep(Geometry& g, const AttributeSlot& slot, AttributeSource& source) {
  std::visit(
      [&](auto member) {
        if constexpr (std::is_same_v<decltype(member), std::monostate>) {
          (void)source.floats();
        } else {
          using V = typename std::remove_reference_t<decltype(g.*member)>::value_type;
          if constexpr (std::is_same_v<V, glm::u16vec4>) {
            g.*member = toJoints(source.floats(), source.use);
          } else if constexpr (std::is_same_v<V, glm::vec4>) {
            const bool rgb = slot.values == Values::Colors && source.components == 3;
            g.*member = rgb ? VertexArray<V>(rgbToRgba(source.floats())) : source.vectors<V>();
          } else {
            g.*member = source.vectors<V>();
          }
        }
      },
      slot.member);
}

// The number of elements a kept attribute holds; nothing for one that is not kept.
std::optional<std::size_t> keptCount(const Geometry& g, const AttributeSlot& slot) {
  return std::visit(
      [&](auto member) -> std::optional<std::size_t> {
        if constexpr (std::is_same_v<decltype(member), std::monostate>)
          return std::nullopt;
        else
          return (g.*member).size();
      },
      slot.member);
}

void checkCount(std::size_t count, std::size_t vertices, std::string_view name,
                const std::string& what) {
  if (count != 0 && count != vertices) {
    throw GltfError(what + ": " + std::string(name) + " has " + str(count) +
                    " elements, POSITION has " + str(vertices));
  }
}

// The declared box of a POSITION accessor, in the same units as the decoded positions.
std::optional<Aabb> declaredBounds(const Accessor& a) {
  if (a.min.size() != 3 || a.max.size() != 3) return std::nullopt;
  const float scale = a.normalized ? 1.0f / normalizedDivisor(a.componentType) : 1.0f;
  Aabb box;
  for (int i = 0; i < 3; ++i) {
    box.min[i] = static_cast<float>(a.min[static_cast<std::size_t>(i)]) * scale;
    box.max[i] = static_cast<float>(a.max[static_cast<std::size_t>(i)]) * scale;
    if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i]) || box.min[i] > box.max[i])
      return std::nullopt;
  }
  return box;
}

std::string coordinates(const glm::vec3& p) {
  char text[96];
  std::snprintf(text, sizeof text, "%g, %g, %g", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
  return text;
}

// A vertex without a finite position has no place in space: the triangles through it cannot be
// drawn, and the primitive's box (the framing, the scale to fit) would be infinite or NaN. One
// such vertex is enough to leave the primitive out.
void checkFinite(std::span<const glm::vec3> positions, const std::string& name,
                 std::uint32_t accessor, const std::string& what) {
  bool finite = true;
  vertexBounds(positions, &finite);
  if (finite) return;
  std::size_t count = 0, first = 0;
  for (std::size_t v = positions.size(); v-- > 0;) {
    const glm::vec3& p = positions[v];
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) continue;
    ++count;
    first = v;
  }
  throw GltfError(what + ": " + name + " (accessor " + str(accessor) + ") holds " + str(count) +
                  " of " + str(positions.size()) + " vertices that are not finite (vertex " +
                  str(first) + ": " + coordinates(positions[first]) +
                  "); the primitive cannot be drawn or framed");
}

// Draco quantizes positions, so its vertices may lie slightly outside the declared box.
Aabb boundsOf(std::span<const glm::vec3> positions, const Accessor& accessor, float tolerance,
              const std::string& what) {
  const Aabb data = vertexBounds(positions);
  // A declared box that is not finite as a float (or is inverted) is ignored for the vertices'.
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

Aabb vertexBounds(std::span<const glm::vec3> positions, bool* allFinite) {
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

namespace {

// Leaves out the triangles (lines, points) that use an index past the vertices. Strips, fans
// and loops share their indices between elements, and a primitive whose every element is
// broken draws nothing: those are refused with the first bad index.
void dropPastVertices(Geometry& g, std::size_t vertices, const std::string& what,
                      TrimmedElements* trimmed) {
  auto refuse = [&] {
    for (std::uint32_t index : g.indices)
      if (index >= vertices)
        throw GltfError(what + ": index " + str(index) + " is out of range (" + str(vertices) +
                        " vertices)");
  };
  std::size_t group = 0;
  const char* noun = "";
  switch (g.mode) {
    case PrimitiveMode::Triangles:
      group = 3, noun = "triangles";
      break;
    case PrimitiveMode::Lines:
      group = 2, noun = "lines";
      break;
    case PrimitiveMode::Points:
      group = 1, noun = "points";
      break;
    default:
      refuse();
  }
  if (!trimmed) refuse();
  const std::size_t elements = g.indices.size() / group;
  std::vector<std::uint32_t> kept;
  kept.reserve(elements * group);
  std::uint64_t dropped = 0;
  for (std::size_t e = 0; e < elements; ++e) {
    const std::uint32_t* first = g.indices.data() + e * group;
    if (std::any_of(first, first + group, [&](std::uint32_t i) { return i >= vertices; })) {
      ++dropped;
      continue;
    }
    kept.insert(kept.end(), first, first + group);
  }
  if (kept.empty()) refuse();
  trimmed->dropped = dropped;
  trimmed->total = elements;
  trimmed->message = what + ": " + str(dropped) + " of " + str(elements) + " " + noun +
                     " use an index past the " + str(vertices) +
                     " vertices and are left out; the rest is drawn";
  g.indices = std::move(kept);  // a trailing part of an element draws nothing and goes too
}

}  // namespace

Geometry buildGeometry(const Document& doc, AccessorReader& reader, BufferData& data,
                       Budget& budget, std::uint32_t meshIndex, std::uint32_t primitiveIndex,
                       TrimmedElements* trimmed) {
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
    const AttributeSlot* slot = findAttribute(name);
    if (!slot) continue;
    const Accessor& accessor = doc.accessors[accessorIndex];
    const std::string use = what + " " + name;
    AttributeSource source{reader, accessorIndex, componentsOf(*slot, accessor), std::nullopt, use};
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
      budget.take(std::uint64_t{draco->pointCount()} * source.components * sizeof(float), use);
      source.decoded = draco->attribute(*dracoId, source.components);
      if (!source.decoded)
        throw GltfError(use + ": Draco attribute " + str(*dracoId) +
                        " is missing or has another size");
    }
    keep(g, *slot, source);
  }

  const std::size_t vertices = g.positions.size();
  if (auto position = prim.attribute("POSITION"))
    checkFinite(g.positions.span(), "POSITION", *position, what);
  else
    log::warning(what + " has no POSITION; it is left empty");
  for (const AttributeSlot& slot : kAttributes)
    if (auto count = keptCount(g, slot)) checkCount(*count, vertices, slot.name, what);

  if (draco) {
    budget.take(std::uint64_t{draco->pointCount()} * 3 * sizeof(std::uint32_t), what);
    g.indices = draco->indices();
    g.indexed = true;
  } else if (prim.indices) {
    g.indices = reader.indexArray(*prim.indices, what + " indices");
    g.indexed = true;
  }
  // One pass for the largest index; the rest only runs on a broken file.
  std::uint32_t largest = 0;
  for (std::uint32_t index : g.indices) largest = std::max(largest, index);
  if (!g.indices.empty() && largest >= vertices) dropPastVertices(g, vertices, what, trimmed);

  for (std::size_t t = 0; t < prim.targets.size(); ++t) {
    MorphTarget target;
    for (const auto& [name, accessorIndex] : prim.targets[t]) {
      const AttributeSlot* slot = findAttribute(name);
      if (!slot || !slot->target) continue;
      const std::string use = what + " target " + str(t) + " " + name;
      std::vector<glm::vec3>& deltas = target.*(slot->target);
      deltas = reader.read<glm::vec3>(accessorIndex, use);
      checkCount(deltas.size(), vertices, name, what + " target " + str(t));
      // A delta that is not finite moves its vertex out of space at any weight (0 x inf is NaN).
      if (slot->target == &MorphTarget::positions)
        checkFinite(deltas, "target " + str(t) + " POSITION", accessorIndex, what);
    }
    g.morphTargets.push_back(std::move(target));
  }
  g.morphWeights = mesh.weights;
  g.morphWeights.resize(g.morphTargets.size(), 0.0f);

  if (auto position = prim.attribute("POSITION")) {
    g.localBounds =
        boundsOf(g.positions.span(), doc.accessors[*position], draco ? 1e-2f : 1e-4f, what);
  }
  return g;
}

}  // namespace ombrix::engine::internal
