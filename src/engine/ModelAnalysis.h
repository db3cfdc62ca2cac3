// The figures that describe an imported model (counts for the panels) and the scale-to-fit
// step that brings its largest extent to three units.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scene.h"

namespace ombrix::engine {

struct ModelSummary {
  std::string name;             // file name without its first ".glb"
  std::string path;             // file name
  std::uint64_t meshCount = 0;  // meshes and instances, the root left out
  std::uint64_t animationCount = 0;
  std::uint64_t totalVertices = 0;   // full meshes only
  std::uint64_t totalTriangles = 0;  // triangles drawn by full meshes
  std::uint64_t materialCount = 0;   // distinct materials the meshes use
  std::uint64_t textureCount = 0;
  // How each texture's image is stored, by texture ("PNG", "KTX2 ETC1S"; "none" without a
  // decoded image).
  std::vector<std::string> textureFormats;
  std::uint64_t boneCount = 0;  // joints over all skins
  std::uint64_t fileSize = 0;
};

// Triangles a geometry draws: n / 3 for TRIANGLES, n - 2 for strips and fans, 0 for points and
// lines, with n the index count (vertex count without indices).
std::uint64_t drawnTriangles(const Geometry& geometry);

// The model's name: the file name with its first ".glb" removed (case-sensitive).
std::string modelName(std::string_view fileName);

ModelSummary summarizeModel(const Model& model, std::string_view fileName, std::uint64_t fileSize);

inline constexpr float kFitSize = 3.0f;

// How the orbit camera views a model: from a quarter turn around and a third of a turn down
// from straight above, at twice the model's largest extent. After a load it looks at the centre of
// the scaled model and may zoom between the limits; resetting the view keeps the limits.
struct Framing {
  static constexpr double kDistancePerExtent = 2;
  // The distance that shows `extent` in the narrower of the view's two fields of view as the
  // vertical one shows it from twice the extent: a view taller than wide (a narrow viewport
  // between two panels) is fitted by its width. `aspect` is width / height.
  static double radiusFor(double extent, double aspect) {
    const double narrower = aspect > 0 && aspect < 1 ? aspect : 1;
    return kDistancePerExtent * extent / narrower;
  }
  glm::vec3 target{0.0f};
  double radius = kDistancePerExtent * kFitSize;
  double azimuth = std::numbers::pi / 4;
  double polar = std::numbers::pi / 3;
  double lowerRadiusLimit = 1;
  double upperRadiusLimit = 30;
};

struct Fit {
  float originalSize = 0.0f;  // largest extent before scaling
  float factor = 1.0f;
  Aabb bounds;             // world bounds after scaling
  glm::vec3 center{0.0f};  // centre of those bounds
  Framing framing;
};

// Scales the root so that the model's largest extent becomes kFitSize and logs
// "Model original size: ${size}, scaling by ${factor}". A model without any vertex (or with
// bounds that are not finite) is left unscaled: nothing is returned and the reason is logged.
std::optional<Fit> fitModel(Model& model);

}  // namespace ombrix::engine
