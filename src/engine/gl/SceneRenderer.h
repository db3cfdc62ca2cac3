// SceneRenderer: draws a frame of the viewer's scene (one imported model, the lights and the
// ground grid, with the world axes, bounding boxes and skeleton displays over it) with OpenGL
// 3.3 core. It uploads a model's geometry and textures once, when the model is set, and redraws
// from those every frame; only transforms change per frame. What each mesh shows is changed
// through the few operations below. Every call needs the renderer's context current.
//
// The parts: SceneResources (GPU copies of the model), AppearanceTable (what each mesh shows),
// DrawList (batching and order), MeshPass with MaterialBinder and DeformationBinder (the
// meshes), GridPass, BoundsPass, AxesPass and SkeletonLayer (what is drawn with them), and
// FrameTarget (where the frame goes).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/AppearanceTable.h"
#include "engine/gl/EnvironmentMaps.h"
#include "engine/gl/FramePost.h"
#include "engine/gl/FrameTarget.h"
#include "engine/gl/GridPass.h"
#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/SceneLighting.h"
#include "engine/gl/SkeletonLayer.h"
#include "engine/gl/UploadSchedule.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

struct FrameSettings {
  glm::vec4 clearColor{0.039f, 0.039f, 0.043f, 1.0f};
  // World axes: three arrows from the origin, drawn after the model over a cleared depth
  // buffer, so always in front of it.
  bool axes = false;
  // Each mesh's box: twelve edges, white in front of the geometry, dark where it hides them.
  bool bounds = false;
  // Vertex normals as lines of `normalLength` world units, in `normalColor` (linear).
  bool normals = false;
  float normalLength = 0.1f;
  glm::vec3 normalColor{0, 1, 1};
  // A three-axis marker at every node's origin, over the model.
  bool pivots = false;
  // Every mesh's edges in one light colour over its shading, whatever the meshes show.
  bool wireframeOverlay = false;
  // The image stage: exposure, tone mapping, contrast, bloom, vignette.
  PostSettings post;
  // The environment (when the renderer has one) turned about the vertical axis, in radians.
  float environmentRotation = 0;
  // The environment drawn behind the scene where the clear colour is opaque; a transparent
  // background stays transparent.
  bool skybox = false;
};

class SceneRenderer {
 public:
  // `textureBudget`: the texture units the mesh programs may use (the driver's limits unless
  // given).
  static Result<std::unique_ptr<SceneRenderer>> create(
      std::optional<TextureBudget> textureBudget = std::nullopt);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Uploads the model's geometry and textures. The model must stay alive (and its geometry
  // unchanged) until the next setModel; node transforms may change between frames. Every mesh
  // shows its own material again, every material gets default flags.
  void setModel(const Model* model);
  // The same over several frames: the model (which must stay alive and unchanged until the next
  // beginModel or setModel) is planned, each continueModel makes a few milliseconds of its
  // copies (a model under UploadSchedule::Pace::wholeBytes all in the first), and it is drawn
  // from the call that completes it; until then frames show the scene without a model.
  void beginModel(const Model* model, UploadSchedule::Pace pace = {});
  bool continueModel();
  // Bytes of the model's geometry and textures copied so far, and in all.
  std::uint64_t modelUploadedBytes() const;
  std::uint64_t modelUploadBytes() const;
  // The last model's upload: frames it took and the time spent copying in them.
  int modelUploadFrames() const;
  double modelUploadMs() const;
  const Model* model() const { return model_; }

  // What mesh node `node` shows; nothing outside the model. Changes to nodes outside it are
  // ignored.
  std::optional<MeshAppearance> meshAppearance(int node) const;
  void setMeshAppearance(int node, MeshAppearance look);
  // The display flags of the material node `node` carries now (own, default or diagnostic);
  // nothing when it carries none. Own materials' flags are shared by every node using them.
  std::optional<MaterialState> materialState(int node) const;
  void setWireframe(int node, bool on);
  void setBackFaceCulling(int node, bool on);
  // The image the UV checker channel shows (rows top first); nothing: black.
  void setCheckerImage(const Image* image);
  // Anisotropic texture filtering: 1 is off, at most maxAnisotropy() (the default).
  float anisotropy() const;
  float maxAnisotropy() const;
  void setAnisotropy(float degree);
  // Nodes left out of every frame until the next call or setModel: their meshes and their
  // overlays (bounds, normals, pivots, the skeleton of a skin whose meshes are all hidden).
  void setHiddenNodes(std::vector<int> nodes);
  // Mesh nodes outlined in `color` (a line around their silhouette) and tinted faintly with it.
  void setHighlights(std::vector<int> outlined, std::vector<int> tinted, const glm::vec3& color);
  // Replaces the skeleton displays (none: an empty list).
  void setSkeletonOverlays(const std::vector<SkeletonOverlay>& overlays);

  // Environment lighting, in place of the hemispheric light's sky and ground colours (its
  // intensity scales the environment): none, a procedural environment or a picture. Each is
  // made on the GPU the first time it is needed (a procedural one by the first frame drawn
  // with it, a picture when given) and kept for the renderer's life; a picture is kept under
  // `key` (asking again with the same key reuses it).
  void useEnvironment(ProceduralEnvironment sky);
  Result<void> useEnvironment(const std::string& key, const EnvironmentPicture& picture);
  bool hasEnvironment(const std::string& key) const;
  Result<void> useKeptEnvironment(const std::string& key);
  void clearEnvironment();
  // Makes a procedural environment asked for now rather than in the next frame.
  void prepareEnvironment();
  // Null until the frame that makes a procedural environment asked for.
  const EnvironmentLight* environment() const { return environment_; }

  // Draws a frame into `target` and resolves it, whole, now (an open frame is dropped).
  void render(FrameTarget& target, const FrameView& view, const SceneLighting& lighting,
              const GridSettings& grid, const FrameSettings& settings);

  // The same frame over several calls, so that neither a huge model's frame nor a large frame
  // on a software rasteriser holds the interface loop: startFrame takes the frame's state, and
  // each continueFrame draws the next share of it. A share is bounded two ways: by `budget`
  // vertices of the model (three per triangle; at least one instance or primitive; 0: no
  // limit), and by `rows`: the frame is drawn in bands of that many rows of the target, each
  // scissored and drawn with everything in it before the next (0: one band, the whole target;
  // a frame with transmissive surfaces, whose backdrop is the whole opaque scene, is always one
  // band). A frame in bands draws the overlays and resolves in a step of its own after the last
  // band; only then does the target's texture change. A stepped call returns once the driver
  // has drawn what it gave it (glFinish), so the caller can time it and the interface's own
  // drawing never waits behind it. `target` must stay alive until the frame ends. A frame under
  // the budget and in one band is drawn whole by the first continueFrame, as render draws it.
  // The frame is dropped by render, beginModel, setModel, dropFrame and a resize of its target;
  // changes of the scene, the view or what meshes show between two calls are the caller's to
  // restart for.
  void startFrame(FrameTarget& target, const FrameView& view, const SceneLighting& lighting,
                  const GridSettings& grid, const FrameSettings& settings, std::uint64_t budget,
                  int rows = 0);
  // True when the frame is complete (resolved), or when there is no open frame.
  bool continueFrame();
  // Completes the open frame now, whatever its budget.
  void finishFrame();
  // The open frame's budget from its next step on.
  void setFrameBudget(std::uint64_t budget) {
    if (job_) setJobBudget(budget);
  }
  // The open frame's band height from its next band on (rows > 0; a frame started in one band
  // stays so), and the tiles side by side each band is drawn in.
  void setFrameRows(int rows, int columns = 1);
  // What the last continueFrame did, for sizing the next: the rows of the band it completed (0
  // when it completed none), the model's vertices it drew, whether the budget cut it short, and
  // whether it resolved the frame.
  struct StepReport {
    int top = 0;  // the band (or tile of it) completed in the step: its first row and its rows
    int rows = 0;
    int columns = 1;        // the band's tiles
    bool bandDone = false;  // its last tile
    std::uint64_t vertices = 0;
    bool cut = false;
    bool closed = false;
  };
  const StepReport& lastStep() const { return step_; }
  void dropFrame();
  bool frameInProgress() const { return job_ != nullptr; }
  // The first row of the frame's next band (0 without a frame on its way).
  int nextBandTop() const;
  // The share of the open frame's model drawn so far, 0 to 1.
  double frameProgress() const;

  // Draw calls and instances of the last frame, for statistics and benchmarks.
  struct Stats {
    int drawCalls = 0;
    std::uint64_t instances = 0;
  };
  const Stats& lastFrameStats() const { return stats_; }
  // Bytes the current model's geometry and textures hold on the GPU.
  std::uint64_t modelGpuBytes() const;

 private:
  struct Parts;
  explicit SceneRenderer(std::unique_ptr<Parts> parts);
  // GL state every frame starts from.
  static void frameState();
  struct FrameJob;
  // The steps of a frame: what opens it, the model's items within the budget, the overlays and
  // the resolve. drawShare is true when the model is all drawn.
  void openFrame(FrameJob& job);
  // A band's scissor, clear and background.
  void openBand(FrameJob& job);
  void resumeFrame(const FrameJob& job);
  bool drawShare(FrameJob& job);
  void closeFrame(FrameJob& job);
  // Closes the frame, keeps its figures and lets the job go (`job` is gone after it).
  void completeFrame(FrameJob& job, bool stepped);
  // Scissors the open tile; false when it is the whole target.
  static bool scissorOpenTile(const FrameJob& job);
  void setJobBudget(std::uint64_t budget);
  Result<EnvironmentMaps*> environmentMaps();

  std::unique_ptr<Parts> parts_;
  // The model drawn, and the one still going up.
  const Model* model_ = nullptr;
  const Model* pending_ = nullptr;
  bool awaiting_ = false;
  const EnvironmentLight* environment_ = nullptr;
  std::optional<ProceduralEnvironment> pendingSky_;
  Stats stats_;
  std::unique_ptr<FrameJob> job_;
  StepReport step_;
};

}  // namespace ombrix::engine::gl
