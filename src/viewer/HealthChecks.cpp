/*
 * Works in two steps so that the model is walked only once. gatherModelFacts() goes through
 * textures and mesh nodes and reduces them to a few counts plus the import warnings.
 * healthChecks() then needs just those facts, the model-info record and a draw call count, and
 * appends an alert for each limit passed, in a fixed order.
 */
#include "viewer/HealthChecks.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/NumberFormat.h"

namespace ombrix {
namespace {

// Looks up one of the model's index references; a negative or out-of-range index gives null, which
// callers take as nothing there.
template <class T>
const T* at(const std::vector<T>& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size()
             ? &list[static_cast<std::size_t>(index)]
             : nullptr;
}

// Points and lines are left out of the normal and tangent checks, since only filled primitives
// count as surfaces here.
bool isSurface(engine::PrimitiveMode mode) {
  using engine::PrimitiveMode;
  return mode == PrimitiveMode::Triangles || mode == PrimitiveMode::TriangleStrip ||
         mode == PrimitiveMode::TriangleFan;
}

// The noun form can carry its verb: 1 gives "1 mesh has" and 2 gives "2 meshes have".
std::string count(std::int64_t n, const char* one, const char* many) {
  return formatInteger(n) + " " + (n == 1 ? one : many);
}

}  // namespace

ModelFacts gatherModelFacts(const engine::Model& model) {
  ModelFacts facts;
  for (const engine::Texture& texture : model.textures) {
    const engine::Image* image = at(model.images, texture.image);
    if (!image) continue;
    const std::uint32_t side = std::max(image->width, image->height);
    // The longer side decides, and a side of exactly 4096 does not count. Two textures that share
    // one large image count as two.
    if (side > kLargeTextureSide) {
      ++facts.largeTextures;
      facts.largestSide = std::max(facts.largestSide, side);
    }
  }
  // Each geometry a full mesh draws counts once, whatever the number of its instances.
  std::set<int> seen;
  for (int n : model.meshes) {
    const engine::SceneNode* node = at(model.nodes, n);
    // The order matters: the kind is tested before the insert, so a node that is no mesh cannot
    // mark a geometry as seen. The material checked further down is that of the first mesh node to
    // draw the geometry.
    if (!node || node->kind != engine::NodeKind::Mesh || !seen.insert(node->geometry).second)
      continue;
    const engine::Geometry* g = at(model.geometries, node->geometry);
    if (!g || g->positions.empty() || !isSurface(g->mode)) continue;
    // One geometry can raise both counts, as a mesh may lack normals and tangents alike.
    if (g->normals.empty()) ++facts.meshesWithoutNormals;
    const engine::Material* m = at(model.materials, node->material);
    if (m && m->normalTexture.present() && g->tangents.empty()) ++facts.normalMapsWithoutTangents;
  }
  facts.importWarnings = model.warnings;
  return facts;
}

std::vector<PerformanceAlert> healthChecks(const ModelInfo& info, const ModelFacts& facts,
                                           int drawCalls) {
  std::vector<PerformanceAlert> alerts;
  if (info.totalTriangles > kHighPolyTriangles)
    alerts.push_back({"high-poly", "warning", "geometry", "High polygon count",
                      formatInteger(info.totalTriangles) + " triangles may impact performance",
                      "Consider using LODs or decimation"});
  // An unknown texture count raises no alert, unlike a known one above the limit.
  if (info.textureCount && *info.textureCount > kManyTextures)
    alerts.push_back({"many-textures", "info", "texture", "Multiple textures",
                      std::to_string(*info.textureCount) + " textures loaded", std::nullopt});
  if (facts.largeTextures > 0)
    alerts.push_back({"large-textures", "warning", "texture", "Very large textures",
                      count(facts.largeTextures, "texture", "textures") + " over " +
                          std::to_string(kLargeTextureSide) + " px (largest " +
                          std::to_string(facts.largestSide) + " px)",
                      "Resize textures to 4096 px or less; many GPUs cannot show larger ones"});
  if (drawCalls > kManyDrawCalls)
    alerts.push_back({"many-draw-calls", "warning", "performance", "High draw call count",
                      formatInteger(drawCalls) + " draw calls per frame",
                      "Merge meshes that share a material, or instance repeated meshes"});
  if (facts.meshesWithoutNormals > 0)
    alerts.push_back({"missing-normals", "info", "geometry", "Meshes without normals",
                      count(facts.meshesWithoutNormals, "mesh has", "meshes have") +
                          " no vertex normals; they are shaded flat",
                      "Export vertex normals for smooth shading"});
  if (facts.normalMapsWithoutTangents > 0)
    alerts.push_back({"normal-map-tangents", "info", "material", "Normal maps without tangents",
                      count(facts.normalMapsWithoutTangents, "mesh uses", "meshes use") +
                          " a normal map without tangents; they are generated on load",
                      "Export tangents with the model so the normal map looks as authored"});
  for (std::size_t i = 0; i < facts.importWarnings.size(); ++i) {
    const engine::ImportWarning& w = facts.importWarnings[i];
    // The fallback also guarantees a first character for the capital set on the next line: a group
    // "skin" becomes "Skin".
    std::string title = w.group.empty() ? std::string("Import warning") : w.group;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    alerts.push_back(
        {"import-" + std::to_string(i + 1), "warning", "import", title, w.message, std::nullopt});
  }
  return alerts;
}

}  // namespace ombrix
