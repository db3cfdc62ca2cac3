/*
 * Turns glTF accessors into arrays of floats or unsigned integers, or into references to the
 * file's own bytes. A read checks the accessor's shape, charges the budget before it allocates,
 * then tries contiguous() for a bulk copy and falls back to forEachElement(), which follows
 * strides, fills in zeros and applies sparse values. Both routes get their bytes from
 * BufferData::view(), which decodes a meshopt view once and keeps the result for later accessors.
 * array() and indexArray() first try to refer to the bytes and copy when they cannot. The
 * document, the BufferData and the budget are held by reference, so they must outlive their users.
 */
#include "engine/internal/AccessorReader.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>

#include "engine/internal/MeshoptDecoder.h"

namespace ombrix::engine::internal {
namespace {

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// Multi-byte values go through memcpy because p may have any alignment: strides and offsets come
// from the file. 32-bit integers above 2^24 are rounded to the nearest float, so 16777217 becomes
// 16777216.
float rawComponent(const std::uint8_t* p, ComponentType type) {
  switch (type) {
    case ComponentType::Float: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case ComponentType::Byte:
      return static_cast<float>(static_cast<std::int8_t>(*p));
    case ComponentType::UnsignedByte:
      return static_cast<float>(*p);
    case ComponentType::Short: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<float>(v);
    }
    case ComponentType::UnsignedShort: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<float>(v);
    }
    case ComponentType::UnsignedInt: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(v);
    }
  }
  // Reached only when type holds none of the values handled above.
  return 0.0f;
}

// The parser refuses `normalized` on floats and 32-bit integers. The signed minimum maps to -1
// like the value above it.
float readComponent(const std::uint8_t* p, ComponentType type, bool normalized) {
  // With the glTF divisor of 127 for signed bytes, -128 gives about -1.008, which the max() brings
  // back to -1. Unsigned values are never negative, so it leaves them alone.
  const float v = rawComponent(p, type);
  return normalized ? std::max(v / normalizedDivisor(type), -1.0f) : v;
}

// Every type but the two smaller ones is read as four bytes, so signed and float types must be
// ruled out before the call, as uints() does.
std::uint32_t readUint(const std::uint8_t* p, ComponentType type) {
  switch (type) {
    case ComponentType::UnsignedByte:
      return *p;
    case ComponentType::UnsignedShort: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// Byte offset of component c inside an element (matrix columns are 4-byte aligned).
std::uint32_t componentOffset(const Accessor& a, std::uint32_t c) {
  const std::uint32_t size = componentSize(a.componentType);
  // Stays 0 for scalars and vectors, whose components simply follow each other.
  std::uint32_t rows = 0;
  if (a.type == AccessorType::Mat2) rows = 2;
  if (a.type == AccessorType::Mat3) rows = 3;
  if (a.type == AccessorType::Mat4) rows = 4;
  if (rows == 0) return c * size;
  // Rounds a column up to a multiple of 4 bytes. A Mat3 of bytes has 3-byte columns padded to 4,
  // so component 5 (column 1, row 2) lies at 1 * 4 + 2 = 6, not at 5.
  const std::uint32_t column = (rows * size + 3) / 4 * 4;
  return (c / rows) * column + (c % rows) * size;
}

}  // namespace

// The span points into the document's buffer for a plain view and into decoded_ for a meshopt
// view. Map nodes do not move when others are added, so a span stays valid while further views are
// decoded; forEachElement() relies on this when it holds several at once.
std::span<const std::uint8_t> BufferData::view(std::uint32_t index) {
  const BufferView& v = doc_.bufferViews.at(index);
  if (!v.meshopt) {
    const Buffer& b = doc_.buffers[v.buffer];
    if (!b.available) {
      throw MissingDataError("Buffer view " + str(index) + " reads buffer " + str(v.buffer) +
                             ", which has no data");
    }
    // The parser checked the range against byteLength, and data holds byteLength bytes.
    return b.data.subspan(static_cast<std::size_t>(v.byteOffset),
                          static_cast<std::size_t>(v.byteLength));
  }
  // A hit comes before the budget charge, so accessors that share a view pay for its decoding
  // once.
  if (auto it = decoded_.find(index); it != decoded_.end()) return it->second;
  const MeshoptCompression& m = *v.meshopt;
  const Buffer& source = doc_.buffers[m.buffer];
  if (!source.available) {
    throw MissingDataError("Buffer view " + str(index) + " reads compressed buffer " +
                           str(m.buffer) + ", which has no data");
  }
  const std::string what = "Buffer view " + str(index);
  // Charged before the vector is created, so a refusal comes before the memory is claimed.
  budget_.take(v.byteLength, what);
  // The decoders write count * byteStride bytes here, so the view's byteLength must cover that
  // product.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(v.byteLength));
  const std::span<const std::uint8_t> stream = source.data.subspan(
      static_cast<std::size_t>(m.byteOffset), static_cast<std::size_t>(m.byteLength));
  const bool attributes = m.mode == MeshoptCompression::Mode::Attributes;
  // Filters are applied to attribute data only, so one named on index data is refused instead of
  // being ignored.
  if (!attributes && m.filter != MeshoptCompression::Filter::None)
    throw GltfError(what + ": meshopt index data takes no filter");
  // Set by the library calls alone. Our own vertex decoder reports through a string and throws on
  // the spot, leaving this at 0.
  int rc = 0;
  switch (m.mode) {
    case MeshoptCompression::Mode::Attributes: {
      // Version 0 through the system library; version 1 (which it does not know) through our
      // own decoder.
      const int version = meshoptVertexVersion(stream);
      // A negative version means the stream has no header to take one from, so this test must
      // precede the cast to unsigned in the next message.
      if (version < 0) throw GltfError(what + ": meshopt vertex data has no vertex codec header");
      if (version > 1) {
        throw GltfError(what + ": meshopt vertex codec version " + str(unsigned(version)) +
                        " is not known");
      }
      if (version == 0) {
        rc = meshopt_decodeVertexBuffer(out.data(), m.count, m.byteStride, stream.data(),
                                        stream.size());
      } else if (std::string error = decodeMeshoptVertices(out, m.count, m.byteStride, stream);
                 !error.empty()) {
        throw GltfError(what + ": meshopt vertex data cannot be decoded (" + error + ")");
      }
      break;
    }
    case MeshoptCompression::Mode::Triangles:
      // The library asserts this condition and does not return an error code for it, so it has to
      // be tested before the call.
      if (m.count % 3 != 0)
        throw GltfError(what + ": meshopt triangle count is not a multiple of 3");
      rc = meshopt_decodeIndexBuffer(out.data(), m.count, m.byteStride, stream.data(),
                                     stream.size());
      break;
    case MeshoptCompression::Mode::Indices:
      rc = meshopt_decodeIndexSequence(out.data(), m.count, m.byteStride, stream.data(),
                                       stream.size());
      break;
  }
  if (rc != 0) throw GltfError(what + ": meshopt data cannot be decoded");
  // Filters rewrite the decoded bytes in place, so they run after the result code has been checked
  // and before the bytes are cached.
  if (attributes) {
    switch (m.filter) {
      case MeshoptCompression::Filter::None:
        break;
      case MeshoptCompression::Filter::Octahedral:
        // The stride is tested here because the library only asserts it; the quaternion case below
        // does the same.
        if (m.byteStride != 4 && m.byteStride != 8)
          throw GltfError(what + ": octahedral filter needs a stride of 4 or 8");
        meshopt_decodeFilterOct(out.data(), m.count, m.byteStride);
        break;
      case MeshoptCompression::Filter::Quaternion:
        if (m.byteStride != 8) throw GltfError(what + ": quaternion filter needs a stride of 8");
        meshopt_decodeFilterQuat(out.data(), m.count, m.byteStride);
        break;
      case MeshoptCompression::Filter::Exponential:
        meshopt_decodeFilterExp(out.data(), m.count, m.byteStride);
        break;
      case MeshoptCompression::Filter::Color:
        // This filter is our own and reports an unsuitable stride by returning false, so there is
        // no separate test before it.
        if (!decodeMeshoptColorFilter(out, m.count, m.byteStride))
          throw GltfError(what + ": colour filter needs a stride of 4 or 8");
        break;
    }
  }
  // Stored only once decoding and filtering have both succeeded. A view that failed is not
  // remembered: the next request decodes it, and charges for it, again.
  return decoded_.emplace(index, std::move(out)).first->second;
}

// Base elements come first and sparse ones after, so f can be called twice for the same index and
// must overwrite, not accumulate. If a sparse index is repeated, the last value wins.
template <class F>
void AccessorReader::forEachElement(std::uint32_t index, F&& f) {
  const Accessor& a = doc_.accessors.at(index);
  const std::uint32_t element = elementSize(a.type, a.componentType);
  if (a.bufferView) {
    const std::span<const std::uint8_t> bytes = data_.view(*a.bufferView);
    const std::uint32_t viewStride = doc_.bufferViews[*a.bufferView].byteStride;
    // A stride of 0 means tightly packed. The type is 64-bit so that the products below do not
    // wrap at 32 bits. The last element needs only its own size, not a full stride: 3 elements of
    // 12 bytes at stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
    const std::uint64_t stride = viewStride ? viewStride : element;
    // Checked by the parser; checked again because a decoded view is what is read here.
    if (a.count > 0 && (a.byteOffset > bytes.size() ||
                        stride * (a.count - 1) + element > bytes.size() - a.byteOffset)) {
      throw GltfError("Accessor " + str(index) + " reads past the end of buffer view " +
                      str(*a.bufferView));
    }
    for (std::uint32_t i = 0; i < a.count; ++i) f(i, bytes.data() + a.byteOffset + stride * i);
  } else {
    // An accessor without a buffer view reads as zeros, which sparse values may then replace. 64
    // bytes hold the largest element, a Mat4 of 4-byte components (16 * 4).
    static const std::uint8_t zeros[64] = {};
    for (std::uint32_t i = 0; i < a.count; ++i) f(i, zeros);
  }
  if (a.sparse) {
    const SparseAccessor& s = *a.sparse;
    const std::span<const std::uint8_t> indices = data_.view(s.indicesView);
    const std::span<const std::uint8_t> values = data_.view(s.valuesView);
    const std::uint32_t isize = componentSize(s.indicesType);
    // Each offset is compared with the size before it is subtracted from it, because the unsigned
    // difference would otherwise wrap to a huge number. Sparse indices and values are read as
    // tightly packed, whatever the view's stride.
    if (s.indicesOffset > indices.size() ||
        std::uint64_t{s.count} * isize > indices.size() - s.indicesOffset ||
        s.valuesOffset > values.size() ||
        std::uint64_t{s.count} * element > values.size() - s.valuesOffset) {
      throw GltfError("Accessor " + str(index) +
                      ": sparse data reads past the end of its buffer view");
    }
    for (std::uint32_t k = 0; k < s.count; ++k) {
      const std::uint32_t target =
          readUint(indices.data() + s.indicesOffset + k * isize, s.indicesType);
      // Callers use the index to write into an array of a.count elements without a check of their
      // own, so it must be tested before f is called.
      if (target >= a.count) {
        throw GltfError("Accessor " + str(index) + ": sparse index " + str(target) +
                        " is out of range (" + str(a.count) + " elements)");
      }
      f(target, values.data() + s.valuesOffset + std::uint64_t{k} * element);
    }
  }
}

// Compares the number of components, not the type, so a Mat2 passes where four components are
// wanted, just as a Vec4 does. The at() here is what lets callers use plain [] on the same index
// afterwards.
void AccessorReader::checkComponents(std::uint32_t index, std::uint32_t components,
                                     const std::string& use) const {
  const Accessor& a = doc_.accessors.at(index);
  if (componentCount(a.type) != components) {
    throw GltfError(use + ": accessor " + str(index) + " is " + accessorTypeName(a.type) +
                    ", expected " + str(components) + " components");
  }
}

// An empty result is not an error, only a sign that the bulk route is closed.
std::span<const std::uint8_t> AccessorReader::contiguous(std::uint32_t index) {
  const Accessor& a = doc_.accessors.at(index);
  if (!a.bufferView || a.sparse || a.count == 0) return {};
  const std::uint32_t element = elementSize(a.type, a.componentType);
  const std::uint32_t viewStride = doc_.bufferViews[*a.bufferView].byteStride;
  // A stride that equals the element size is packed too, so it qualifies like a stride of 0.
  if (viewStride != 0 && viewStride != element) return {};
  const std::span<const std::uint8_t> bytes = data_.view(*a.bufferView);
  const std::uint64_t size = std::uint64_t{element} * a.count;
  // No throw here: the caller falls back to forEachElement(), which makes the same test and
  // reports it with the accessor's number.
  if (a.byteOffset > bytes.size() || size > bytes.size() - a.byteOffset) return {};
  const std::uint8_t* first = bytes.data() + a.byteOffset;
  // Callers cast this pointer to the component type. Misaligned data has to take the memcpy route
  // instead.
  if (reinterpret_cast<std::uintptr_t>(first) % componentSize(a.componentType) != 0) return {};
  return {first, static_cast<std::size_t>(size)};
}

// V must be nothing but floats: its component count is its size divided by 4, so a vec3 of 12
// bytes asks for 3.
template <class V>
std::vector<V> AccessorReader::read(std::uint32_t index, const std::string& use) {
  constexpr std::uint32_t components = sizeof(V) / sizeof(float);
  checkComponents(index, components, use);
  const Accessor& a = doc_.accessors[index];
  // Charged once for either route below, before out allocates anything.
  budget_.take(std::uint64_t{a.count} * sizeof(V), use);
  std::vector<V> out;
  if (a.componentType == ComponentType::Float) {
    if (auto bytes = contiguous(index); !bytes.empty()) {
      const V* first = reinterpret_cast<const V*>(bytes.data());
      out.assign(first, first + a.count);
      return out;
    }
  }
  out.resize(a.count);
  // The offsets are the same for each element, so they are worked out once, outside the loop.
  std::uint32_t offsets[components];
  for (std::uint32_t c = 0; c < components; ++c) offsets[c] = componentOffset(a, c);
  forEachElement(index, [&](std::uint32_t i, const std::uint8_t* p) {
    float* dst = reinterpret_cast<float*>(&out[i]);
    for (std::uint32_t c = 0; c < components; ++c)
      dst[c] = readComponent(p + offsets[c], a.componentType, a.normalized);
  });
  return out;
}

// Null means "copy instead", never an error; a faulty accessor is reported by the copying route.
template <class T>
const T* AccessorReader::referable(std::uint32_t index) {
  // Without an owner nothing would keep the bytes alive, so everything is copied.
  if (!referable_.owner) return nullptr;
  const std::span<const std::uint8_t> bytes = contiguous(index);
  if (bytes.empty()) return nullptr;
  const std::uint8_t* first = referable_.bytes.data();
  const std::uint8_t* last = first + referable_.bytes.size();
  // Inside the file's bytes (a decoded meshopt view or an external buffer is not), and aligned
  // for T, which a file whose chunks are not padded may not be.
  if (bytes.data() < first || bytes.data() + bytes.size() > last) return nullptr;
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(T) != 0) return nullptr;
  return reinterpret_cast<const T*>(bytes.data());
}

template <class V>
VertexArray<V> AccessorReader::array(std::uint32_t index, const std::string& use) {
  constexpr std::uint32_t components = sizeof(V) / sizeof(float);
  checkComponents(index, components, use);
  const Accessor& a = doc_.accessors[index];
  // Only plain floats already have the layout of V; other types need converting. Referring to the
  // bytes takes nothing from the budget.
  if (a.componentType == ComponentType::Float && !a.normalized) {
    if (const V* first = referable<V>(index))
      return VertexArray<V>::refer(referable_.owner, first, a.count);
  }
  return read<V>(index, use);
}

VertexArray<std::uint32_t> AccessorReader::indexArray(std::uint32_t index, const std::string& use) {
  const Accessor& a = doc_.accessors.at(index);
  // 8-bit and 16-bit indices have to be widened and so are copied. An accessor of the wrong shape
  // also drops through to uints(), which throws for it.
  if (componentCount(a.type) == 1 && !a.normalized &&
      a.componentType == ComponentType::UnsignedInt) {
    if (const auto* first = referable<std::uint32_t>(index))
      return VertexArray<std::uint32_t>::refer(referable_.owner, first, a.count);
  }
  return uints(index, 1, use);
}

// The template bodies are in this source file, so other files can link only to the instantiations
// listed here. A new vector type needs its own line in this list, and one in the list for read()
// if it is read that way.
template VertexArray<glm::vec2> AccessorReader::array<glm::vec2>(std::uint32_t, const std::string&);
template VertexArray<glm::vec3> AccessorReader::array<glm::vec3>(std::uint32_t, const std::string&);
template VertexArray<glm::vec4> AccessorReader::array<glm::vec4>(std::uint32_t, const std::string&);

template std::vector<glm::vec2> AccessorReader::read<glm::vec2>(std::uint32_t, const std::string&);
template std::vector<glm::vec3> AccessorReader::read<glm::vec3>(std::uint32_t, const std::string&);
template std::vector<glm::vec4> AccessorReader::read<glm::vec4>(std::uint32_t, const std::string&);

std::vector<float> AccessorReader::floats(std::uint32_t index, std::uint32_t components,
                                          const std::string& use) {
  checkComponents(index, components, use);
  const Accessor& a = doc_.accessors[index];
  // Multiplied in 64 bits: 2,000,000,000 elements of 4 components make 8,000,000,000, which does
  // not fit in 32.
  const std::uint64_t total = std::uint64_t{a.count} * components;
  budget_.take(total * sizeof(float), use);
  std::vector<float> out;
  // Mat2 and Mat3 take the element route, where componentOffset() deals with column padding. Float
  // Mat4 columns are 16 bytes and have none, so they can be copied whole.
  const bool plainFloats = a.componentType == ComponentType::Float &&
                           a.type != AccessorType::Mat2 && a.type != AccessorType::Mat3;
  if (plainFloats) {
    if (auto bytes = contiguous(index); !bytes.empty()) {
      const float* first = reinterpret_cast<const float*>(bytes.data());
      out.assign(first, first + total);
      return out;
    }
  }
  out.resize(static_cast<std::size_t>(total));
  // 16 is the component count of a Mat4, the largest type. checkComponents() has tied components
  // to the accessor's real type, so the loop stays within the array.
  std::uint32_t offsets[16];
  for (std::uint32_t c = 0; c < components; ++c) offsets[c] = componentOffset(a, c);
  forEachElement(index, [&](std::uint32_t i, const std::uint8_t* p) {
    float* dst = out.data() + std::size_t{i} * components;
    for (std::uint32_t c = 0; c < components; ++c)
      dst[c] = readComponent(p + offsets[c], a.componentType, a.normalized);
  });
  return out;
}

std::vector<std::uint32_t> AccessorReader::uints(std::uint32_t index, std::uint32_t components,
                                                 const std::string& use) {
  const Accessor& a = doc_.accessors.at(index);
  // Normalized accessors are refused because their integers stand for fractions, while callers
  // want the stored numbers, such as vertex indices.
  if (componentCount(a.type) != components || a.normalized ||
      (a.componentType != ComponentType::UnsignedByte &&
       a.componentType != ComponentType::UnsignedShort &&
       a.componentType != ComponentType::UnsignedInt)) {
    throw GltfError(use + ": accessor " + str(index) + " is not an unsigned integer " +
                    (components == 1 ? std::string("SCALAR") : "VEC" + str(components)));
  }
  const std::uint64_t total = std::uint64_t{a.count} * components;
  budget_.take(total * sizeof(std::uint32_t), use);
  std::vector<std::uint32_t> out;
  if (auto bytes = contiguous(index); !bytes.empty()) {
    if (a.componentType == ComponentType::UnsignedInt) {
      const auto* first = reinterpret_cast<const std::uint32_t*>(bytes.data());
      out.assign(first, first + total);
      return out;
    }
    if (a.componentType == ComponentType::UnsignedShort) {
      const auto* first = reinterpret_cast<const std::uint16_t*>(bytes.data());
      // The assignment converts value by value, widening each 16-bit number to 32 bits. The byte
      // case below works the same way, so 200 stays 200.
      out.assign(first, first + total);
      return out;
    }
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  out.resize(static_cast<std::size_t>(total));
  const std::uint32_t size = componentSize(a.componentType);
  forEachElement(index, [&](std::uint32_t i, const std::uint8_t* p) {
    std::uint32_t* dst = out.data() + std::size_t{i} * components;
    for (std::uint32_t c = 0; c < components; ++c) dst[c] = readUint(p + c * size, a.componentType);
  });
  return out;
}

}  // namespace ombrix::engine::internal
