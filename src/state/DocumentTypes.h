// Records of the document slice: the loaded model's summary, its hierarchy and recent files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrix {

// Summary of the most recently loaded model.
struct ModelInfo {
  std::string name;
  std::string path;
  std::int64_t meshCount = 0;
  std::int64_t animationCount = 0;
  std::int64_t totalVertices = 0;
  std::int64_t totalTriangles = 0;
  std::optional<std::int64_t> materialCount;
  std::optional<std::int64_t> textureCount;
  std::vector<std::string> textureFormats;  // by texture: "PNG", "KTX2 ETC1S"...
  std::optional<std::int64_t> boneCount;
  std::optional<std::int64_t> fileSize;
  // What the file brings of its own scene: material variant names, how many of its lights
  // stand on nodes, and the names of its cameras by camera index (empty for a camera on no
  // node, which cannot be looked through).
  std::vector<std::string> materialVariants;
  std::int64_t lightCount = 0;
  std::vector<std::string> cameras;
  bool operator==(const ModelInfo&) const = default;
};

struct HierarchyMesh {
  std::string id;
  std::string name;
  bool operator==(const HierarchyMesh&) const = default;
};

// Node hierarchy of the loaded model; the store relies only on the mesh ids.
struct Hierarchy {
  std::vector<HierarchyMesh> meshes;
  bool operator==(const Hierarchy&) const = default;
};

struct RecentFile {
  std::string path;  // identity of the entry, compared exactly
  std::string name;  // shown in the File menu
  bool operator==(const RecentFile&) const = default;
};

inline constexpr std::size_t kMaxRecentFiles = 10;
inline constexpr std::size_t kMaxRecentFolders = 5;

}  // namespace ombrix
