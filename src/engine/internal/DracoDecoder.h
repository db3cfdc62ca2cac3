// KHR_draco_mesh_compression: decodes one compressed primitive with libdraco.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrix::engine::internal {

class DracoMesh {
 public:
  // Nothing when the bytes do not hold a Draco triangle mesh.
  static std::optional<DracoMesh> decode(std::span<const std::uint8_t> bytes);
  ~DracoMesh();
  DracoMesh(DracoMesh&&) noexcept;
  DracoMesh& operator=(DracoMesh&&) noexcept;

  std::uint32_t pointCount() const;
  std::vector<std::uint32_t> indices() const;
  // Per point, `components` floats of the attribute with that unique id; nothing when absent or
  // when its component count differs.
  std::optional<std::vector<float>> attribute(std::uint32_t uniqueId,
                                              std::uint32_t components) const;

 private:
  struct Impl;
  explicit DracoMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ombrix::engine::internal
