// Health checks of a loaded model: alerts derived from its counts and content by fixed
// thresholds, for the statistics panel. Pure functions: the facts are gathered from the model
// once per load, the checks run on every redraw with the last frame's draw calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "state/DocumentTypes.h"

namespace ombrix {

struct PerformanceAlert {
  std::string id;
  std::string type;  // "warning", "error" or "info"
  std::string category;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> suggestion;
  bool operator==(const PerformanceAlert&) const = default;
};

// What the checks need beyond the model-info record.
struct ModelFacts {
  std::int64_t largeTextures = 0;              // textures with a side over kLargeTextureSide pixels
  std::uint32_t largestSide = 0;               // the longest side among them
  std::int64_t meshesWithoutNormals = 0;       // triangle meshes the file gives no normals
  std::int64_t normalMapsWithoutTangents = 0;  // meshes with a normal map and no tangents
  std::vector<engine::ImportWarning> importWarnings;
};

inline constexpr std::int64_t kHighPolyTriangles = 500000;
inline constexpr std::int64_t kManyTextures = 20;
inline constexpr std::uint32_t kLargeTextureSide = 4096;
inline constexpr std::int64_t kManyDrawCalls = 1000;

ModelFacts gatherModelFacts(const engine::Model& model);

// The alerts in check order: high polygon count, many textures, large textures, many draw
// calls, meshes without normals, normal maps without tangents, then one per import warning.
// Every comparison is strict. Numbers are grouped by the user's locale.
std::vector<PerformanceAlert> healthChecks(const ModelInfo& info, const ModelFacts& facts,
                                           int drawCalls);

}  // namespace ombrix
