// ViewerCore: the one object that talks to the 3D engine. It owns the renderer, the scene's
// fixed content (camera "camera", four lights, the ground grid) and the loaded model, draws a
// frame when asked and says when one is due (needsFrame), and offers the operations the
// viewport uses. It never touches the application store: it reports through four callbacks,
// which the owner relays; the model is described to the interface by a SceneOutline.
// Every call happens on the interface thread with the render surface's GL context current;
// file reading and importing run on worker threads and finish inside a later renderFrame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/LoadProgress.h"
#include "engine/Scene.h"
#include "engine/camera/OrbitCamera.h"
#include "engine/gl/FramePresenter.h"
#include "engine/gl/FrameTarget.h"
#include "engine/gl/SceneRenderer.h"
#include "platform/Result.h"
#include "state/AnimationTypes.h"
#include "state/DocumentTypes.h"
#include "viewer/BandPlanner.h"
#include "viewer/ClipPreparation.h"
#include "viewer/Picker.h"
#include "viewer/SceneOutline.h"

namespace ombrix {

class EngineAnimationGroup;

// A file the user chose or dropped: its name, and where its bytes come from.
struct InputFile {
  std::string name;
  std::filesystem::path path;                              // read on a worker thread
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // or given in memory
  std::string mediaType;
};

struct ViewerCallbacks {
  std::function<void(bool)> onLoadingChange;
  std::function<void(const ModelInfo&)> onModelLoaded;
  std::function<void(const std::vector<AnimationClip>&)> onAnimationsLoaded;
  std::function<void(const std::string&)> onError;
};

// Pointer buttons as the render surface reports them.
enum class PointerButton { Left, Middle, Right };

class ViewerCore {
 public:
  // Largest model file read: the container format cannot describe more.
  static constexpr std::uint64_t kMaxModelBytes = std::uint64_t{4} << 30;
  static constexpr std::uint64_t kMaxImageBytes = std::uint64_t{512} << 20;

  explicit ViewerCore(ViewerCallbacks callbacks = {});
  ~ViewerCore();
  ViewerCore(const ViewerCore&) = delete;
  ViewerCore& operator=(const ViewerCore&) = delete;

  // Binds the render surface (its GL context is current) and runs the start-up: backend,
  // scene, camera, lights, grid, first size. Fails when no backend can start.
  Result<void> attachSurface(int width, int height);
  bool isEngineReady() const { return engineReady_; }
  // The Vulkan backend is not built yet, so this stays false.
  bool isVulkan() const { return false; }
  const char* backendName() const { return "OpenGL"; }

  // 4 samples per pixel (on) or one (off, for pixel-exact comparisons); before attachSurface.
  void setAntiAliasing(bool on) { target_.setSamples(on ? engine::gl::FrameTarget::kSamples : 0); }
  // Samples per pixel (0: off); at any time: the frame is made anew at its size.
  void setSamples(int samples);
  int frameSamples() const { return target_.allocatedSamples(); }
  // The backdrop blur's width in the frame's pixels (12 logical pixels at the interface's scale).
  void setBlurSigma(double pixels) { target_.setBlurSigma(pixels); }
  // The frame's size in drawable (device) pixels, the viewport region's; 100 x 100 when the
  // size is unknown (0).
  void resize(int width, int height);
  // One frame: finish what the workers completed, advance the camera and auto-rotation, draw.
  // `nowMs` is a monotonic clock. A frame after a still one advances nothing: time that passed
  // while nothing moved is not played back.
  // The whole frame is drawn now (tools, screenshots, tests); an open frame is dropped.
  void renderFrame(double nowMs);
  // The interface loop's frame: like renderFrame when the picture is due, but a frame of more
  // than the frame budget is drawn over several calls, a share each, and the last picture stays
  // in the frame texture until the new one is complete. A change (an operation, a setting, a
  // resize, a model, the camera moved by the wheel or settling after a drag) restarts an open
  // frame from the new state; motion that goes on (a drag, held arrow keys, auto-rotation, a
  // playing clip) lets it finish, so the picture follows at the frame's pace. True when this
  // call completed a picture.
  bool drawFrameStep(double nowMs);
  // Vertices (three per triangle) of the model one step draws; 0 (the default): all. With
  // `stepMs`, that is only the first step's share, and the frame is also drawn in bands of
  // rows: each next step's share and band follow from how long the last one took to draw
  // (measured once the driver has drawn it), so that a step takes about `stepMs` whatever the
  // machine's speed and whether the model's vertices or the frame's pixels cost the time.
  void setFrameBudget(std::uint64_t vertices, double stepMs = 0) {
    frameBudget_ = stepBudget_ = vertices;
    stepMs_ = stepMs;
  }
  // Moves the clips' time to `nowMs` without posing the model (the interface loop calls it
  // every turn, so that the time shown moves on while a frame takes a while); the next frame
  // poses the model for the time it will be complete at.
  void advanceClock(double nowMs);
  // The interface loop's frames (drawFrameStep) completed so far; their summed and last time
  // from start to completion (on the caller's clock); when the frame on its way started.
  struct FrameTimes {
    std::uint64_t completed = 0;
    double drawingMs = 0, lastMs = 0;
    std::optional<double> openSinceMs;
  };
  FrameTimes frameTimes() const {
    return {framesCompleted_, framesDrawingMs_, frameDurationMs_,
            pictureBehind_ ? std::optional<double>(frameStartMs_) : std::nullopt};
  }
  // A picture is on its way: a frame is open, or one was dropped before it was complete.
  bool frameInProgress() const;
  // The share of the open frame's model drawn; nothing without an open frame.
  std::optional<double> frameProgress() const;
  // Completes the open frame now (a screenshot shows what the view shows).
  void finishFrame();
  // True while something on screen moves (camera inertia, held arrow keys, auto-rotation, a
  // playing clip), a load or texture is in progress, or something changed since the last frame
  // (a finished load, an operation, a resize, requestFrame); false when a new frame would show
  // the same picture.
  bool needsFrame() const;
  // Whether the picture itself would change: needsFrame without the loads in progress, which
  // only need advanceLoads while the window draws its progress.
  bool needsRender() const;
  // Something moves on its own: the next frame differs from this one.
  bool inMotion() const;
  // A load, an upload or a texture job is in progress (advanceLoads moves it on).
  bool loading() const { return !loads_.empty() || upload_.has_value() || !textures_.empty(); }
  // Finishes what the workers completed and makes the next share of a model's GPU copies
  // (renderFrame does this too).
  void advanceLoads() { pump(); }
  // Something the core cannot see changed what the frame shows (the overlay controller's rules).
  void requestFrame() { frameDue_ = true; }
  // Shows the last frame in a window's framebuffer; where the scene's background is
  // transparent, `background` (the window's own colour) shows through.
  void presentTo(unsigned framebuffer, int width, int height, const glm::vec3& background);

  // Input from the render surface.
  void pointerDown(PointerButton button, double x, double y, bool ctrl);
  void pointerMove(double x, double y);
  void pointerUp(PointerButton button);
  void wheel(double deltaPixels);  // positive toward the user
  void setKeys(const engine::OrbitCameraKeys& keys) { keys_ = keys; }
  void setFocused(bool focused);

  // Operations.
  void loadModel(InputFile file, std::optional<TimeCorrectionTable> corrections = std::nullopt);
  // How far the last started load has come; nothing when no load runs. Once imported, a model
  // goes to the GPU a few milliseconds a frame (Phase::Preparing, bytes done of total; a small
  // model in one frame) and is shown and reported when complete.
  struct LoadState {
    engine::LoadProgress::Phase phase;
    std::uint64_t done, total;
  };
  std::optional<LoadState> loadState() const;
  // How much of a model goes to the GPU per frame (tests and benchmarks change it).
  void setUploadPace(engine::gl::UploadSchedule::Pace pace) { uploadPace_ = pace; }
  // Asks the last started load to stop. It ends without a model and without an error; the
  // model shown before it had already gone when it started.
  void cancelLoad();
  // The same load for a model imported by the caller (tools that time the phases themselves):
  // it is in place, framed and reported when this returns.
  void loadImported(const std::string& fileName, std::uint64_t fileSize, engine::Model model,
                    std::optional<TimeCorrectionTable> corrections = std::nullopt);
  // Shows the scene through the model's glTF camera `index` (its node transform, field of view
  // and clip planes, carried through the root's conversion and the scale to fit) instead of the
  // orbit camera. False when the model has no such camera on a node.
  bool useModelCamera(int index);
  // Whether the view looks through a camera of the file; orbiting (a drag, the wheel, the arrow
  // keys) leaves it for the orbit camera, which starts from the file camera's view.
  bool usingModelCamera() const { return fixedView_.has_value(); }
  // The file camera the view looks through; -1: the orbit camera.
  int modelCamera() const { return fixedView_ ? fixedView_->camera : -1; }
  // The model's material variant `index` on every mesh it maps; -1: the file's own materials.
  void setMaterialVariant(int index);
  // The file's own lights in place of the preset's directional lights; the ambient and the
  // environment lighting stay. A model without lights keeps the preset's.
  void setSceneLights(bool on);
  void applyTexture(InputFile file, bool flip = true);
  void resetCamera();
  // Puts the orbit camera at these angles (radians), distance and target, within its limits, and
  // drops its pending inertia; the file's camera view (useModelCamera) ends.
  void setCameraView(double alpha, double beta, double radius, const glm::dvec3& target);
  // True when the orbit camera stands still: no inertia, no held button or arrow key, no
  // auto-rotation.
  bool cameraSettled() const;
  // A button is held on the surface (a drag may be under way).
  bool pointerHeld() const { return leftDown_ || middleDown_ || rightDown_; }
  void setOrthographic(bool on);
  // The orbit controls' divisors, inertia and zoom limits.
  struct CameraControls {
    double inertia, wheelPrecision, panningSensibility, lowerRadiusLimit, upperRadiusLimit;
  };
  void setCameraControls(const CameraControls& controls);
  // World units per unit of the model's own file (the scale to fit); 1 without a model.
  double fitFactor() const { return fitFactor_; }

  // A picture of the current view rendered offscreen at any size (the vertical field of view
  // is kept): in tiles, so that neither a large size nor supersampling asks for one huge
  // framebuffer. Sizes outside kMinStill..kMaxStill are refused.
  static constexpr int kMinStill = 16, kMaxStill = 8192;
  struct StillRequest {
    int width = 0, height = 0;
    int supersample = 1;  // rendered pixels per output pixel along each axis, 1..4
    bool antiAlias = true;
    bool transparent = false;  // the background's alpha is 0
    double alphaOffset = 0;    // turns the orbit camera around its target (radians)
  };
  struct StillImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first, straight alpha
  };
  Result<StillImage> renderStill(const StillRequest& request);
  // The current view with the orbit camera turned by `alphaOffset` (radians) about its target,
  // as a picture target.width() x `height` pixels, of which `target` (the caller's own, kept
  // between calls: a video's frames) receives the rows from `top` on, as many as it is high (the
  // whole picture when it is `height` high); read back as RGBA rows top first, opaque. The 3D
  // view's frame stays as it is and asks for no redraw.
  Result<std::vector<std::uint8_t>> renderTurned(engine::gl::FrameTarget& target,
                                                 double alphaOffset, int height, int top);
  // Whether such a picture may be drawn in bands: no stage of the image reaches across pixels
  // (bloom spreads light, the vignette darkens toward the picture's edges).
  bool picturesInBands() const {
    return !frameSettings_.post.bloom && !frameSettings_.post.vignette;
  }
  void setAutoRotate(bool on);
  void toggleGrid(bool visible);
  void toggleWireframe(bool on);
  // "dark", "studio" or "outdoor": clear colour, "hemiLight" intensity and ground colour,
  // "dirLight" intensity. Any other id changes nothing.
  void setEnvironment(const std::string& preset);
  // Animation: the group at a clip index plays (looping) or pauses; nothing without a group.
  void playAnimation(int index, bool playing);
  void stopAllAnimations();
  void setAnimationFrame(int index, double frame);
  void setAnimationSpeed(int index, double ratio);
  const std::vector<std::shared_ptr<EngineAnimationGroup>>& animationGroups() const {
    return groups_;
  }

  // The node under a point of the render buffer (pixels from its top left; a pixel's centre is at
  // +0.5), in the pose shown now; nothing over the background or before a model.
  std::optional<ViewportPick> pick(double x, double y) const;
  // The view and projection the last frame was drawn with (the measuring overlay projects
  // with it).
  engine::gl::FrameView frameView() const { return currentView(); }
  // The loaded model's outline; null while no model is in place. Replaced (never changed) by a
  // load and by an applied texture.
  std::shared_ptr<const SceneOutline> outline() const { return outline_; }

  // What the inspector shows in the viewport. Nodes left out of the frame (their meshes and
  // every overlay of theirs: bounds, normals, pivots, skeletons) and of picking (the list
  // replaces the last one; a load clears it).
  void setHiddenMeshes(std::vector<int> nodes);
  // Mesh nodes outlined in `color` (the selection) and those tinted faintly (a hovered row).
  void setHighlights(std::vector<int> outlined, std::vector<int> tinted, const glm::vec3& color);
  // The last left press and release with the pointer at rest in between (not the end of an
  // orbit drag): where it was pressed, reported once.
  std::optional<glm::dvec2> takeClick();
  // The local transform of an outline row's node as it stands now (a playing clip moves it).
  std::optional<OutlineTransform> currentTransform(int row) const;
  // Whether the file hides an outline row's node itself as it stands now (its own visibility
  // flag, which a clip may switch); false for rows without a node.
  bool fileHidesRow(int row) const;
  // Turns the orbit camera to a box of the scene: its centre as the target, at the distance the
  // load frames a model of its size.
  void frameBox(const engine::Aabb& box);

  // The last rendered frame as PNG, or nothing before the scene exists.
  std::optional<std::vector<std::uint8_t>> takeScreenshot() const;
  // Blocks until every started load and texture job has finished and was applied (tools, tests).
  void waitForIdle();

  // Read by the owner and the overlay controller.
  const engine::Model* model() const { return model_.get(); }
  const std::vector<int>& meshes() const { return meshes_; }
  const engine::OrbitCamera* camera() const { return camera_ ? &*camera_ : nullptr; }
  bool gridVisible() const { return grid_.visible; }
  const engine::gl::SceneLighting& lighting() const { return lighting_; }
  const engine::gl::FrameSettings& frameSettings() const { return frameSettings_; }
  // Counts the changes of the meshes list (a load starting or finishing).
  std::uint64_t meshesGeneration() const { return meshesGeneration_; }

  // The last frame as a GL texture of the render size, for the interface to composite; a zero
  // id before the scene exists.
  engine::gl::FrameTexture frameTexture() const { return target_.texture(); }
  // The framebuffer holding that texture, for copying it; and whether every pixel of it is
  // opaque (an opaque background: nothing drawn over it lowers the alpha).
  unsigned frameReadFramebuffer() const { return target_.readFramebuffer(); }
  bool frameOpaque() const { return frameSettings_.clearColor.a >= 1; }
  // Its blurred copy at half size, made once per new frame on request.
  Result<engine::gl::FrameTexture> blurredFrameTexture();

  // What the overlay controller changes. The axes and bounds flags hold from the start; the
  // others do nothing before the scene exists or for a node that is not in the model.
  void setClearColor(const glm::vec4& color);
  void setAxesVisible(bool on) { frameSettings_.axes = on; }
  // The image stage's settings (exposure, tone mapping, contrast, bloom, vignette).
  void setPostSettings(const engine::gl::PostSettings& post) { frameSettings_.post = post; }
  // Environment lighting: a preset's procedural environment, or a Radiance (.hdr) picture read
  // from `path` (kept per path once made). A picture that cannot be read or decoded changes
  // nothing and says why.
  void setEnvironmentLighting(engine::gl::ProceduralEnvironment sky);
  // Makes the environment the first frame will show now (it is otherwise made by that frame),
  // so that the work can overlap something the caller waits for.
  void prepareEnvironment();
  Result<void> setEnvironmentPicture(const std::filesystem::path& path);
  // The environment turned about the vertical axis, in degrees; whether it shows behind the
  // scene (an opaque background only).
  void setEnvironmentRotation(double degrees);
  void setSkybox(bool on);
  // The ambient (hemispheric) and key lights' strengths and the ground colour; the fill and
  // rim lights never change.
  void setLightLevels(float ambient, float key, const glm::vec3& groundColor);
  // The directional lights dark and the sky light, which carries the environment lighting, at
  // full strength: the environment alone lights the model, as in renderers lit by one image.
  // A later change of the store's lights undoes it.
  void lightByEnvironmentOnly();
  void setBoundsVisible(bool on) { frameSettings_.bounds = on; }
  // The ground grid's side in scene units.
  void setGridSize(float units) { grid_.size = units; }
  float gridSize() const { return grid_.size; }
  // Vertex normals as lines of `length` world units in `color` (linear).
  void setNormalsDisplay(bool on, float length, const glm::vec3& color) {
    frameSettings_.normals = on;
    frameSettings_.normalLength = length;
    frameSettings_.normalColor = color;
  }
  void setPivotsVisible(bool on) { frameSettings_.pivots = on; }
  // Draw calls of the last rendered frame; bytes of the model's geometry and textures on the
  // GPU. Both 0 before the scene exists.
  int lastDrawCalls() const { return renderer_ ? renderer_->lastFrameStats().drawCalls : 0; }
  std::uint64_t modelGpuBytes() const { return renderer_ ? renderer_->modelGpuBytes() : 0; }
  void setWireframeOverlay(bool on) { frameSettings_.wireframeOverlay = on; }
  std::optional<engine::gl::MeshAppearance> meshAppearance(int node) const;
  void setMeshAppearance(int node, engine::gl::MeshAppearance look);
  // The display flags of the material mesh node `node` carries now (own, default or
  // diagnostic); nothing when it has none.
  std::optional<engine::gl::MaterialState> currentMaterialState(int node) const;
  void setWireframe(int node, bool on);
  void setBackFaceCulling(int node, bool on);
  // The image the "uv" view mode shows; null: none.
  void setCheckerImage(const engine::Image* image);
  void setSkeletonOverlays(const std::vector<engine::gl::SkeletonOverlay>& overlays);

 private:
  struct LoadResult;
  struct TextureResult;
  // An imported model whose GPU copies are being made.
  struct PendingModel {
    std::unique_ptr<engine::Model> model;
    std::string fileName;
    std::uint64_t fileSize = 0;
    std::optional<TimeCorrectionTable> corrections;
  };
  void pump();
  void finishLoad(LoadResult& result);
  void continueUpload();
  void completeLoad(PendingModel& loaded);
  void finishTexture(TextureResult& result);
  void failLoad(const std::string& message);
  engine::gl::FrameView currentView() const;
  // Width / height of the frame (1 before it has a size).
  double viewAspect() const;
  engine::gl::FrameView viewAt(double aspect, double alphaOffset) const;
  // The lights a frame is drawn with now: the preset's, or the file's (setSceneLights).
  const engine::gl::SceneLighting& frameLighting();
  // The orbit camera takes over from the file camera's view.
  void leaveModelCamera();
  bool cameraMoving() const;
  // The current model's meshes and animation groups go; the meshes list changes.
  void removeModel();
  // What a frame does before it draws: the clips, the keys, the camera and auto-rotation
  // advanced to `nowMs`, the clips posed `aheadMs` later (when the frame will be complete).
  void advanceScene(double nowMs, double aheadMs);
  // The next step's share and band from the time the last one took.
  void sizeNextStep(double ms, bool done);
  // The next band's rows from `top`, planned from what each row cost when last drawn.
  int bandRowsFrom(int top);
  int bandColumns(int top, int rows) const;
  // What any share costs, and what is left of a step's time for its pixels.
  double shareOverheadMs() const;
  double fillMsPerShare() const;
  // Motion that does not stop by itself while the frame is drawn.
  bool continuousMotion() const;

  ViewerCallbacks callbacks_;
  bool engineReady_ = false;
  std::unique_ptr<engine::gl::SceneRenderer> renderer_;
  engine::gl::FrameTarget target_;
  engine::gl::FramePresenter presenter_;
  std::optional<engine::OrbitCamera> camera_;
  std::optional<engine::AutoRotation> autoRotation_;
  engine::gl::SceneLighting lighting_;
  engine::gl::GridSettings grid_;
  engine::gl::FrameSettings frameSettings_;
  engine::OrbitCameraKeys keys_;
  bool focused_ = false;

  std::unique_ptr<engine::Model> model_;
  std::vector<int> meshes_;
  std::vector<std::shared_ptr<EngineAnimationGroup>> groups_;
  std::uint64_t meshesGeneration_ = 0;
  std::shared_ptr<const SceneOutline> outline_;
  std::unique_ptr<Picker> picker_;
  double fitFactor_ = 1;
  bool frameDue_ = false;
  bool movedLastFrame_ = false;
  std::uint64_t frameBudget_ = 0, stepBudget_ = 0;
  double stepMs_ = 0;
  // The rows of the next band of a frame in steps, sized by time like the budget.
  static constexpr int kMinStepRows = 8;
  int stepRows_ = 32;
  BandPlanner bands_;
  double bandMs_ = 0;  // the open band's tiles so far
  // The least share of the open frame and of the one before (what any share costs).
  double shareMs_ = std::numeric_limits<double>::infinity();
  double lastShareMs_ = std::numeric_limits<double>::infinity();
  static constexpr int kMaxColumns = 16;
  static constexpr int kMinTileWidth = 64;
  // A frame in steps that took this long says so in the log.
  static constexpr double kSlowFrameLogMs = 1000;
  // The interface loop's completed frames: how many, their time from start to completion in
  // all, and the last one's.
  std::uint64_t framesCompleted_ = 0;
  double framesDrawingMs_ = 0;
  double frameDurationMs_ = 0;
  bool pictureBehind_ = false;  // a stepped frame started and not yet completed
  int frameSteps_ = 0;          // calls it took so far
  double frameStartMs_ = 0;
  struct FixedView {
    glm::mat4 view;
    float yfov, znear, zfar;  // zfar 0: infinite
    bool orthographic = false;
    float ymag = 1;  // world units
    int camera = -1;
  };
  bool sceneLights_ = false;
  engine::gl::SceneLighting frameLighting_;
  std::optional<FixedView> fixedView_;
  // File camera `index` as the model stands now; nothing when no node carries it.
  std::optional<FixedView> fileCameraView(int index) const;

  // Pointer state on the surface.
  bool leftDown_ = false, middleDown_ = false, rightDown_ = false, panDrag_ = false;
  double lastX_ = 0, lastY_ = 0;
  glm::dvec2 pressAt_{0};
  bool clickCandidate_ = false;
  std::optional<glm::dvec2> click_;
  std::vector<int> hiddenMeshes_;  // sorted
  double lastSceneMs_ = -1;        // when the scene was last advanced
  // The clips' clock: when it was last moved, and whether a clip played then.
  double clockMs_ = -1;
  bool clockRunning_ = false;

  std::vector<std::future<std::unique_ptr<LoadResult>>> loads_;
  std::shared_ptr<engine::LoadProgress> progress_;
  std::optional<PendingModel> upload_;
  engine::gl::UploadSchedule::Pace uploadPace_;
  std::vector<std::future<std::unique_ptr<TextureResult>>> textures_;
};

}  // namespace ombrix
