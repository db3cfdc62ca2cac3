// Reads accessor data out of buffer views into plain arrays, checking every range again at the
// point of use. Throws GltfError on anything it cannot read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/VertexArray.h"
#include "engine/internal/GltfDocument.h"
#include "engine/internal/GltfError.h"

namespace ombrix::engine::internal {

// The bytes of each buffer view, with EXT_meshopt_compression views decoded on first use.
class BufferData {
 public:
  BufferData(const Document& doc, Budget& budget) : doc_(doc), budget_(budget) {}
  std::span<const std::uint8_t> view(std::uint32_t index);

 private:
  const Document& doc_;
  Budget& budget_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> decoded_;
};

// Bytes an array may refer to instead of copying them, kept alive by `owner`.
struct ReferableBytes {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> bytes;
};

class AccessorReader {
 public:
  AccessorReader(const Document& doc, BufferData& data, Budget& budget,
                 ReferableBytes referable = {})
      : doc_(doc), data_(data), budget_(budget), referable_(std::move(referable)) {}

  // Like read() and uints(), but an accessor whose elements already lie in the referable bytes
  // as the result would hold them (floats, or 32-bit indices, tightly packed and aligned, not
  // sparse) is referred to, not copied.
  template <class V>
  VertexArray<V> array(std::uint32_t accessor, const std::string& use);
  VertexArray<std::uint32_t> indexArray(std::uint32_t accessor, const std::string& use);

  // count x components floats; normalized integers map to [0, 1] or [-1, 1], other integers
  // keep their value. The accessor must have exactly `components` components.
  std::vector<float> floats(std::uint32_t accessor, std::uint32_t components,
                            const std::string& use);
  // Elements of V (a glm vector of floats), converted like floats().
  template <class V>
  std::vector<V> read(std::uint32_t accessor, const std::string& use);
  // Unsigned integer scalars or vectors (indices, joints), count x components values.
  std::vector<std::uint32_t> uints(std::uint32_t accessor, std::uint32_t components,
                                   const std::string& use);

 private:
  // Calls f(element index, pointer to element) for every element, sparse values included.
  template <class F>
  void forEachElement(std::uint32_t accessor, F&& f);
  // The accessor's bytes when its elements lie back to back with no sparse values to apply, so
  // they can be copied in one go; empty otherwise.
  std::span<const std::uint8_t> contiguous(std::uint32_t accessor);
  void checkComponents(std::uint32_t accessor, std::uint32_t components,
                       const std::string& use) const;
  // The accessor's contiguous bytes when they lie in the referable bytes and suit T's alignment.
  template <class T>
  const T* referable(std::uint32_t accessor);

  const Document& doc_;
  BufferData& data_;
  Budget& budget_;
  ReferableBytes referable_;
};

}  // namespace ombrix::engine::internal
