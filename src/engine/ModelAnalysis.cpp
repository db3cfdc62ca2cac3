/*
 * Derives display figures from an imported model and scales the model to a common size.
 * summarizeModel only reads the model, using modelName and drawnTriangles for its parts, while
 * fitModel changes the root's scale and measures the bounds before and after. The two do not
 * depend on each other's results.
 */
#include "engine/ModelAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/ImageDecoder.h"
#include "platform/Log.h"

namespace ombrix::engine {

std::uint64_t drawnTriangles(const Geometry& geometry) {
  const std::uint64_t n = geometry.elementCount();
  switch (geometry.mode) {
    case PrimitiveMode::Triangles:
      return n / 3;
    case PrimitiveMode::TriangleStrip:
    case PrimitiveMode::TriangleFan:
      // The count is unsigned, so without the test 0 or 1 elements would wrap to a huge number.
      return n >= 2 ? n - 2 : 0;
    default:
      return 0;
  }
}

// The match may be anywhere in the name: "a.glb.glb" becomes "a.glb".
std::string modelName(std::string_view fileName) {
  std::string name(fileName);
  if (auto at = name.find(".glb"); at != std::string::npos) name.erase(at, 4);
  return name;
}

ModelSummary summarizeModel(const Model& model, std::string_view fileName, std::uint64_t fileSize) {
  ModelSummary s;
  s.name = modelName(fileName);
  s.path = std::string(fileName);
  s.fileSize = fileSize;
  s.animationCount = model.animationGroups.size();
  s.textureCount = model.textures.size();
  for (const Texture& t : model.textures) {
    const Image* image = t.image >= 0 && static_cast<std::size_t>(t.image) < model.images.size()
                             ? &model.images[static_cast<std::size_t>(t.image)]
                             : nullptr;
    // Adds an entry even without an image, so textureFormats keeps the same indices as
    // model.textures.
    s.textureFormats.push_back(image && image->decoded() ? imageFormatName(*image) : "none");
  }
  for (const Skin& skin : model.skins) s.boneCount += skin.joints.size();
  std::set<int> materials;
  for (int index : model.meshes) {
    if (Model::isRoot(index)) continue;
    const SceneNode& node = model.nodes[static_cast<std::size_t>(index)];
    ++s.meshCount;
    if (node.material >= 0) materials.insert(node.material);
    // Instances have added to the mesh and material counts by now, but add no vertices or
    // triangles. A geometry used by two full meshes counts twice.
    if (node.kind != NodeKind::Mesh || node.geometry < 0) continue;
    const Geometry& g = model.geometries[static_cast<std::size_t>(node.geometry)];
    s.totalVertices += g.vertexCount();
    s.totalTriangles += drawnTriangles(g);
  }
  s.materialCount = materials.size();
  return s;
}

namespace {

std::string fixed(float value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
  return buffer;
}

}  // namespace

std::optional<Fit> fitModel(Model& model) {
  const Aabb before = model.worldBounds(kRootNode);
  const glm::vec3 size = before.size();
  const float largest = std::max({size.x, size.y, size.z});
  if (before.empty()) {
    log::info("Model has no vertex with a finite position; it is not scaled or framed");
    return std::nullopt;
  }
  // A model whose vertices all coincide has extent 0, which would make the division below
  // infinite.
  if (!std::isfinite(largest) || largest <= 0.0f) {
    log::info("Model has no finite extent (largest size " + fixed(largest, 2) +
              "); it is not scaled or framed");
    return std::nullopt;
  }
  Fit fit;
  fit.originalSize = largest;
  fit.factor = kFitSize / largest;
  log::info("Model original size: " + fixed(largest, 2) + ", scaling by " + fixed(fit.factor, 3));
  // Multiplying keeps any scale the root already has. An extent of 12 gives the factor 0.25.
  model.root().transform.scale *= fit.factor;
  // Measured again after scaling, since the camera target must be the centre of the scaled model.
  fit.bounds = model.worldBounds(kRootNode);
  fit.center = fit.bounds.center();
  fit.framing.target = fit.center;
  return fit;
}

}  // namespace ombrix::engine
