// SceneRenderer: draws a frame of the viewer's scene (one imported model, the four lights and
// the ground grid) with OpenGL 3.3 core. It uploads a model's geometry and textures once, when
// the model is set, and redraws from those every frame; only transforms change per frame.
// Every call needs the renderer's context current.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/RenderTarget.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

struct HemisphericLight {
  std::string name;
  glm::vec3 direction{0, 1, 0};  // toward the sky
  float intensity = 1;
  glm::vec3 diffuse{1};
  glm::vec3 groundColor{0};
  glm::vec3 specular{1};
};

struct DirectionalLight {
  std::string name;
  glm::vec3 direction{0, -1, 0};  // the direction the light travels
  float intensity = 1;
  glm::vec3 diffuse{1};
  glm::vec3 specular{1};
  glm::vec3 position{0};  // kept for shadow casting, which the viewer does not do
};

struct SceneLighting {
  HemisphericLight hemi;
  std::vector<DirectionalLight> directional;  // at most four are used
};

// The procedural ground grid: a square plane on y = 0 facing +Y.
struct GridSettings {
  bool visible = true;
  float size = 50;
  glm::vec3 mainColor{0.1f};
  glm::vec3 lineColor{0.15f};
  float gridRatio = 1;
  float majorUnitFrequency = 5;
  float minorUnitVisibility = 0.3f;
  float opacity = 0.8f;
  glm::vec3 offset{0};
};

struct FrameView {
  glm::mat4 view{1};
  glm::mat4 projection{1};
  glm::vec3 cameraPosition{0};
};

struct FrameSettings {
  glm::vec4 clearColor{0.039f, 0.039f, 0.043f, 1.0f};
  // World axes: three arrows from the origin, drawn after the model over a cleared depth
  // buffer, so always in front of it.
  bool axes = false;
  // Each mesh's box: twelve edges, white in front of the geometry, dark where it hides them.
  bool bounds = false;
};

// Display flags of one of the model's materials, changed by the viewer while the model shows.
struct MaterialState {
  bool wireframe = false;
  // Cull back faces. A glTF material marked double-sided is never culled: its back faces are
  // part of the model.
  bool backFaceCulling = true;
};

// Diagnostic output of a mesh instead of its shading.
enum class DiagnosticChannel : int {
  Albedo = 1,        // base colour factor x texture x vertex colour
  Metallic = 2,      // factor x the metallic-roughness texture's blue channel, grey
  Roughness = 3,     // factor x its green channel, grey
  Emissive = 4,      // factor x strength x emissive texture
  Occlusion = 5,     // 1 + strength x (red channel - 1), grey; white without a texture
  Normals = 6,       // shading normal in the model's own glTF world space, 0.5 + 0.5 n
  UvChecker = 7,     // the checker image, its top row at v = 1
  VertexColors = 8,  // the vertex colours, or grey 0.5 without them
  Flat = 9,          // one colour
};

// What one mesh node shows: its own material, the renderer's default material (lit white), or
// a diagnostic material made for it, which reads the factors and textures of `source`.
struct MeshAppearance {
  enum class Kind { Own, Default, Diagnostic };
  Kind kind = Kind::Own;
  std::string name;
  DiagnosticChannel channel = DiagnosticChannel::Flat;
  int source = -1;
  glm::vec3 color{1};
  MaterialState state;  // the diagnostic or default material's own flags
};

// A skinned display drawn over the scene (the skeleton display): its geometry is bound to the
// joints of `skin` of the current model.
struct SkeletonOverlay {
  const Geometry* geometry = nullptr;  // uploaded at once; need not outlive the call
  int skin = -1;
  glm::vec3 color{1};  // linear
};

class SceneRenderer {
 public:
  static Result<std::unique_ptr<SceneRenderer>> create();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Uploads the model's geometry and textures. The model must stay alive (and its geometry
  // unchanged) until the next setModel; node transforms may change between frames.
  void setModel(const Model* model);
  const Model* model() const { return model_; }
  // One entry per material of the model, reset when a model is set.
  std::vector<MaterialState>& materialStates() { return materialStates_; }
  // One entry per node of the model (only mesh nodes matter), reset when a model is set.
  std::vector<MeshAppearance>& meshAppearances() { return meshAppearances_; }
  // The image the UV checker channel shows (rows top first); nothing: black.
  void setCheckerImage(const Image* image);
  // Replaces the skeleton displays (none: an empty list).
  void setSkeletonOverlays(const std::vector<SkeletonOverlay>& overlays);

  void render(const RenderTarget& target, const FrameView& view, const SceneLighting& lighting,
              const GridSettings& grid, const FrameSettings& settings);

  // Draw calls and triangles of the last frame, for statistics and benchmarks.
  struct Stats {
    int drawCalls = 0;
    std::uint64_t instances = 0;
  };
  const Stats& lastFrameStats() const { return stats_; }

 private:
  SceneRenderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const Model* model_ = nullptr;
  std::vector<MaterialState> materialStates_;
  std::vector<MeshAppearance> meshAppearances_;
  Stats stats_;
};

}  // namespace ombrix::engine::gl
