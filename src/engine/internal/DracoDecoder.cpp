/*
 * Decodes a compressed triangle mesh once and keeps the libdraco result, from which triangle
 * indices and per-point float attributes are then copied out on request. Indices and attribute
 * arrays share the same point numbering, so an index selects the matching entry in each attribute
 * array.
 */
#include "engine/internal/DracoDecoder.h"

#include <draco/compression/decode.h>

namespace ombrix::engine::internal {

// Defined here so that the header needs no libdraco types.
struct DracoMesh::Impl {
  std::unique_ptr<draco::Mesh> mesh;
};

DracoMesh::DracoMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it. A moved-from object
// holds a null impl_, so its accessors must not be called.
DracoMesh::~DracoMesh() = default;
DracoMesh::DracoMesh(DracoMesh&&) noexcept = default;
DracoMesh& DracoMesh::operator=(DracoMesh&&) noexcept = default;

std::optional<DracoMesh> DracoMesh::decode(std::span<const std::uint8_t> bytes) {
  draco::DecoderBuffer buffer;
  buffer.Init(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto type = draco::Decoder::GetEncodedGeometryType(&buffer);
  if (!type.ok() || type.value() != draco::TRIANGULAR_MESH) return std::nullopt;
  draco::Decoder decoder;
  auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
  if (!decoded.ok() || !decoded.value()) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  impl->mesh = std::move(decoded).value();
  return DracoMesh(std::move(impl));
}

std::uint32_t DracoMesh::pointCount() const {
  return impl_->mesh->num_points();
}

std::vector<std::uint32_t> DracoMesh::indices() const {
  const draco::Mesh& mesh = *impl_->mesh;
  std::vector<std::uint32_t> out;
  // Widened before multiplying, so the product is not computed in 32 bits.
  out.reserve(std::size_t{mesh.num_faces()} * 3);
  for (draco::FaceIndex f(0); f < mesh.num_faces(); ++f) {
    for (const draco::PointIndex& p : mesh.face(f)) out.push_back(p.value());
  }
  return out;
}

std::optional<std::vector<float>> DracoMesh::attribute(std::uint32_t uniqueId,
                                                       std::uint32_t components) const {
  const draco::Mesh& mesh = *impl_->mesh;
  const draco::PointAttribute* attribute = mesh.GetAttributeByUniqueId(uniqueId);
  if (!attribute || attribute->num_components() != components) return std::nullopt;
  std::vector<float> out(std::size_t{mesh.num_points()} * components);
  for (draco::PointIndex p(0); p < mesh.num_points(); ++p) {
    // Points may share one stored value; the mapping expands them to one entry per point.
    const draco::AttributeValueIndex value = attribute->mapped_index(p);
    if (value.value() >= attribute->size()) return std::nullopt;
    // Each point writes at its own offset: with 3 components, point 2 fills floats 6 to 8.
    if (!attribute->ConvertValue<float>(value, static_cast<std::int8_t>(components),
                                        out.data() + std::size_t{p.value()} * components)) {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace ombrix::engine::internal
