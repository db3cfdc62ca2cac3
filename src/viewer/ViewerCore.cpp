#include "viewer/ViewerCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>
#include <new>
#include <utility>

#include "engine/FileReader.h"
#include "engine/GltfImporter.h"
#include "engine/ImageDecoder.h"
#include "engine/ModelAnalysis.h"
#include "engine/ModelLoader.h"
#include "engine/RadianceImage.h"
#include "engine/camera/FileCamera.h"
#include "engine/gl/PngEncoder.h"
#include "engine/gl/Shaders.h"
#include "platform/Log.h"
#include "viewer/EngineAnimationGroup.h"
#include "viewer/SceneLights.h"

namespace ombrix {
namespace {

using namespace engine;

// The bytes given in memory, or the file read on the calling worker.
Result<std::shared_ptr<const std::vector<std::uint8_t>>> readFile(const InputFile& file,
                                                                  std::uint64_t limit) {
  if (file.bytes) return file.bytes;
  auto bytes = readWholeFile(file.path, file.name, limit);
  if (!bytes) return Error{bytes.error()};
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

// Inside a catch block: the message for whatever a worker threw. The load fails; the program
// goes on.
std::string workerFailure(const std::string& fileName) {
  const std::string prefix = fileName.empty() ? "" : fileName + ": ";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return prefix + "out of memory";
  } catch (const std::exception& e) {
    return prefix + e.what();
  } catch (...) {
    return prefix + "unexpected failure";
  }
}

// A worker reports its own failures; this catches only what escaped before it had a result to
// report in, so that even then the load ends in an error.
template <class R>
std::unique_ptr<R> collect(std::future<std::unique_ptr<R>>& worker) {
  try {
    return worker.get();
  } catch (...) {
    auto result = std::make_unique<R>();
    result->error = workerFailure({});
    return result;
  }
}

glm::vec4 clearColorOf(const EnvironmentLook& look) {
  return {look.clearColor[0], look.clearColor[1], look.clearColor[2], look.clearColor[3]};
}

}  // namespace

struct ViewerCore::LoadResult {
  InputFile file;
  std::uint64_t fileSize = 0;
  std::optional<Model> model;
  std::string error;
  std::optional<TimeCorrectionTable> corrections;
  std::shared_ptr<engine::LoadProgress> progress;
};

struct ViewerCore::TextureResult {
  InputFile file;
  bool flip = true;
  std::optional<Image> image;
  std::string error;
};

ViewerCore::ViewerCore(ViewerCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

ViewerCore::~ViewerCore() {
  // Clips in the store may outlive the core; their groups then do nothing.
  for (auto& g : groups_) g->dispose();
  // Workers only touch their own data; wait for them so nothing outlives the core.
  for (auto& f : loads_) f.wait();
  for (auto& f : textures_) f.wait();
}

Result<void> ViewerCore::attachSurface(int width, int height) {
  if (renderer_) return {};
  // No Vulkan backend exists yet: OpenGL directly, without a log line.
  auto renderer = gl::SceneRenderer::create();
  if (!renderer) return Error{renderer.error()};
  renderer_ = std::move(*renderer);
  frameSettings_.clearColor = clearColorOf(kStartEnvironment.look);
  camera_.emplace();  // "camera": alpha pi/4, beta pi/3, radius 5, fov 0.8, limits 0.5..100
  lighting_ = makeSceneLights(kStartEnvironment.look);
  grid_ = gl::GridSettings{};
  resize(width, height);
  engineReady_ = true;
  frameDue_ = true;
  return {};
}

void ViewerCore::resize(int width, int height) {
  if (width <= 0 || height <= 0) width = height = 100;
  if (width == target_.width() && height == target_.height()) return;
  if (auto r = target_.resize(width, height); !r) log::error("Cannot resize: " + r.error());
  frameDue_ = true;
}

void ViewerCore::setSamples(int samples) {
  const int width = target_.width(), height = target_.height();
  target_.setSamples(samples);
  if (!renderer_ || width <= 0 || height <= 0) return;
  if (auto r = target_.resize(width, height); !r) log::error("Cannot resize: " + r.error());
  frameDue_ = true;
}

void ViewerCore::renderFrame(double nowMs) {
  pump();
  if (!engineReady_) return;
  advanceScene(nowMs, 0);
  renderer_->render(target_, currentView(), frameLighting(), grid_, frameSettings_);
  frameDue_ = false;
  pictureBehind_ = false;
  movedLastFrame_ = inMotion();
}

bool ViewerCore::drawFrameStep(double nowMs) {
  pump();
  if (!engineReady_) return false;
  advanceClock(nowMs);
  const bool open = renderer_->frameInProgress();
  // Never a picture of two states: a change starts the frame again from the new one.
  const bool restart = frameDue_ || (!open && (inMotion() || pictureBehind_)) ||
                       (open && inMotion() && !continuousMotion());
  if (restart) {
    // A frame that takes a while shows the clips where they will be when it is complete, as
    // far as the last frame's time tells.
    advanceScene(nowMs, frameDurationMs_);
    // In bands (their rows and tiles planned from the last frame's), or in one band while the
    // model's vertices bound the steps.
    const bool banded = stepMs_ > 0 && stepRows_ < target_.height();
    const int rows = stepMs_ <= 0 ? 0 : banded ? bandRowsFrom(0) : stepRows_;
    renderer_->startFrame(target_, currentView(), frameLighting(), grid_, frameSettings_,
                          stepBudget_, rows);
    if (banded) renderer_->setFrameRows(rows, bandColumns(0, rows));
    bandMs_ = 0;
    lastShareMs_ = shareMs_;
    shareMs_ = std::numeric_limits<double>::infinity();
    frameDue_ = false;
    pictureBehind_ = true;
    movedLastFrame_ = inMotion();
    frameSteps_ = 0;
    frameStartMs_ = nowMs;
  } else if (!open) {
    return false;
  }
  ++frameSteps_;
  const auto start = std::chrono::steady_clock::now();
  const bool done = renderer_->continueFrame();
  // The renderer returns once the driver has drawn the step: its time is the step's cost.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (stepMs_ > 0) sizeNextStep(ms, done);
  if (!done) return false;
  pictureBehind_ = false;
  frameDurationMs_ = nowMs - frameStartMs_;
  ++framesCompleted_;
  framesDrawingMs_ += frameDurationMs_;
  if (frameSteps_ > 1 && frameDurationMs_ >= kSlowFrameLogMs)
    log::info("Drew the frame over " + std::to_string(frameSteps_) + " turns, " +
              std::to_string(static_cast<long long>(frameDurationMs_)) + " ms");
  return true;
}

void ViewerCore::sizeNextStep(double ms, bool done) {
  const gl::SceneRenderer::StepReport& step = renderer_->lastStep();
  // Toward the share that would have taken the time asked for, half way: steady against one
  // slow step on a busy machine.
  const double ratio = stepMs_ / std::max(ms, 0.25);
  auto toward = [&](double now, double lowest, double highest) {
    return std::clamp(0.5 * (now + now * ratio), lowest, highest);
  };
  if (step.cut && stepBudget_ > 0) {
    // The model's vertices bound the step: its share follows the time, and bands would only
    // draw those vertices again, band after band.
    stepBudget_ = static_cast<std::uint64_t>(toward(static_cast<double>(stepBudget_),
                                                    static_cast<double>(frameBudget_) / 16,
                                                    static_cast<double>(frameBudget_) * 16));
    stepRows_ = std::max(target_.height(), kMinStepRows);
    if (!done) {
      renderer_->setFrameBudget(stepBudget_);
      renderer_->setFrameRows(stepRows_);
    }
  } else if (step.rows > 0) {
    // The pixels bound it: the next band is as tall as the time its rows took when last drawn
    // allows. A starved process measures every band as slow and draws the frame in many
    // shares, but the loop draws them between the interface's frames, not in them.
    // A share costs something whatever its pixels (the model's vertices, waiting for the
    // driver): the rows are measured by their pixels alone. A band in tiles is measured whole,
    // after its last tile.
    shareMs_ = std::min(shareMs_, ms);
    bandMs_ += ms;
    if (!step.bandDone) return;
    // (Never less than a quarter of the band's time: rows measured as free would be drawn all
    // in one band.)
    bands_.measured(step.top, step.rows,
                    std::max(bandMs_ - step.columns * shareOverheadMs(), bandMs_ / 4));
    bandMs_ = 0;
    const int top = done ? 0 : renderer_->nextBandTop();
    stepRows_ = bandRowsFrom(top);
    if (!done) renderer_->setFrameRows(stepRows_, bandColumns(top, stepRows_));
  }
}

double ViewerCore::shareOverheadMs() const {
  // Half the least share of the frame before: the least share draws some pixels too.
  return std::isfinite(lastShareMs_) ? lastShareMs_ / 2 : 0.0;
}

double ViewerCore::fillMsPerShare() const {
  // A step's time less what every share costs; never so little that a frame takes a share
  // per few pixels.
  return std::max(stepMs_ - shareOverheadMs(), stepMs_ / 4);
}

int ViewerCore::bandColumns(int top, int rows) const {
  // Rows whose pixels cost more than a step even at the least height are drawn in tiles side
  // by side, each at least kMinTileWidth wide.
  const double cost = bands_.costOf(top, rows);
  const int most = std::clamp(target_.width() / kMinTileWidth, 1, kMaxColumns);
  return std::clamp(static_cast<int>(std::ceil(cost / std::max(fillMsPerShare(), 0.01))), 1, most);
}

int ViewerCore::bandRowsFrom(int top) {
  bands_.resize(target_.height());
  // Before anything is measured, a tenth of the frame.
  return bands_.rowsFrom(top, fillMsPerShare(), kMinStepRows,
                         std::max(kMinStepRows, target_.height() / 10));
}

bool ViewerCore::frameInProgress() const {
  return renderer_ && (renderer_->frameInProgress() || pictureBehind_);
}

std::optional<double> ViewerCore::frameProgress() const {
  if (!renderer_ || !renderer_->frameInProgress()) return std::nullopt;
  return renderer_->frameProgress();
}

void ViewerCore::finishFrame() {
  if (!renderer_ || !renderer_->frameInProgress()) return;
  renderer_->finishFrame();
  pictureBehind_ = false;
}

bool ViewerCore::continuousMotion() const {
  const bool arrows =
      focused_ && !keys_.meta && (keys_.left || keys_.right || keys_.up || keys_.down);
  return pointerHeld() || arrows || autoRotation_ ||
         std::any_of(groups_.begin(), groups_.end(), [](const auto& g) { return g->isPlaying(); });
}

void ViewerCore::advanceClock(double nowMs) {
  const bool playing =
      std::any_of(groups_.begin(), groups_.end(), [](const auto& g) { return g->isPlaying(); });
  // Time that passed while no clip played is not played back.
  const double dt = clockMs_ < 0 || !clockRunning_ ? 0 : std::max(nowMs - clockMs_, 0.0);
  clockMs_ = nowMs;
  clockRunning_ = playing;
  if (dt <= 0) return;
  for (auto& g : groups_) {
    if (!g->isPlaying()) continue;
    g->advance(dt, false);
    // A single pass that ended holds its last pose: the next frame shows it.
    if (!g->isPlaying()) frameDue_ = true;
  }
}

void ViewerCore::advanceScene(double nowMs, double aheadMs) {
  const double dt = lastSceneMs_ < 0 || !movedLastFrame_ ? 0 : nowMs - lastSceneMs_;
  lastSceneMs_ = nowMs;
  advanceClock(nowMs);
  for (auto& g : groups_)
    if (g->isStarted()) g->poseAhead(aheadMs);
  if (focused_ && fixedView_ && !keys_.meta &&
      (keys_.left || keys_.right || keys_.up || keys_.down))
    leaveModelCamera();
  if (focused_) camera_->applyKeys(keys_);
  camera_->update();
  if (autoRotation_)
    autoRotation_->step(*camera_, nowMs, dt, leftDown_ || middleDown_ || rightDown_);
}

double ViewerCore::viewAspect() const {
  if (target_.width() <= 0 || target_.height() <= 0) return 1;
  return static_cast<double>(target_.width()) / static_cast<double>(target_.height());
}

gl::FrameView ViewerCore::currentView() const {
  return viewAt(static_cast<double>(target_.width()) / static_cast<double>(target_.height()), 0);
}

gl::FrameView ViewerCore::viewAt(double viewAspect, double alphaOffset) const {
  gl::FrameView view;
  const float aspect = static_cast<float>(viewAspect);
  if (fixedView_) {
    // The camera as it stands now: a clip may move its node or change its fields.
    const std::optional<FixedView> now = fileCameraView(fixedView_->camera);
    const FixedView& fixed = now ? *now : *fixedView_;
    view.view = fixed.view;
    view.projection =
        glm::mat4(fixed.orthographic
                      ? engine::fileCameraOrthographic(fixed.ymag, fixed.znear, fixed.zfar, aspect)
                      : engine::fileCameraProjection(fixed.yfov, fixed.znear, fixed.zfar, aspect));
    view.cameraPosition = glm::vec3(glm::inverse(fixed.view)[3]);
  } else {
    engine::OrbitCamera camera = *camera_;
    camera.alpha += alphaOffset;
    view.view = glm::mat4(camera.viewMatrix());
    view.projection = glm::mat4(camera.projectionMatrix(aspect));
    view.cameraPosition = glm::vec3(camera.position());
  }
  return view;
}

bool ViewerCore::cameraMoving() const {
  if (!camera_) return false;
  const auto& c = *camera_;
  const bool arrows =
      focused_ && !keys_.meta && (keys_.left || keys_.right || keys_.up || keys_.down);
  return c.hasOrbitOrPanOffset() || c.inertialRadiusOffset != 0 || arrows || autoRotation_;
}

bool ViewerCore::inMotion() const {
  return cameraMoving() ||
         std::any_of(groups_.begin(), groups_.end(), [](const auto& g) { return g->isPlaying(); });
}

bool ViewerCore::needsFrame() const {
  if (!engineReady_) return false;
  return needsRender() || frameInProgress() || loading();
}

bool ViewerCore::needsRender() const {
  return engineReady_ && (frameDue_ || inMotion());
}

void ViewerCore::presentTo(unsigned framebuffer, int width, int height,
                           const glm::vec3& background) {
  if (!renderer_) return;
  // A transparent background lets the window's own background show behind the model.
  if (frameSettings_.clearColor.a < 1 &&
      presenter_.presentOver(target_, framebuffer, width, height, background))
    return;
  gl::FramePresenter::copy(target_, framebuffer, width, height);
}

Result<gl::FrameTexture> ViewerCore::blurredFrameTexture() {
  if (!renderer_) return Error{"the scene does not exist yet"};
  return target_.blurred();
}

// ---- input ----

void ViewerCore::pointerDown(PointerButton button, double x, double y, bool ctrl) {
  lastX_ = x;
  lastY_ = y;
  switch (button) {
    case PointerButton::Left:
      leftDown_ = true;
      panDrag_ = ctrl;
      pressAt_ = {x, y};
      clickCandidate_ = true;
      break;
    case PointerButton::Middle:
      middleDown_ = true;
      break;
    case PointerButton::Right:
      rightDown_ = true;
      break;
  }
  focused_ = true;  // the surface takes keyboard focus when clicked
}

void ViewerCore::pointerMove(double x, double y) {
  const double dx = x - lastX_, dy = y - lastY_;
  lastX_ = x;
  lastY_ = y;
  // A few pixels of jitter still make a click; more is a drag.
  if (leftDown_ && glm::length(glm::dvec2(x, y) - pressAt_) > 4) clickCandidate_ = false;
  if (!camera_ || !(leftDown_ || middleDown_ || rightDown_)) return;
  if (fixedView_ && (dx != 0 || dy != 0)) leaveModelCamera();
  const bool pan = rightDown_ || (leftDown_ && panDrag_);
  camera_->pointerMoved(dx, dy, pan);
}

void ViewerCore::pointerUp(PointerButton button) {
  switch (button) {
    case PointerButton::Left:
      // A press routed here from outside the frame (the interface's idea of what is under the
      // pointer can be a frame late) is no click on the view.
      if (leftDown_ && clickCandidate_ && pressAt_.x >= 0 && pressAt_.y >= 0 &&
          pressAt_.x < target_.width() && pressAt_.y < target_.height())
        click_ = pressAt_;
      leftDown_ = false;
      panDrag_ = false;
      clickCandidate_ = false;
      break;
    case PointerButton::Middle:
      middleDown_ = false;
      break;
    case PointerButton::Right:
      rightDown_ = false;
      break;
  }
}

void ViewerCore::wheel(double deltaPixels) {
  if (!camera_) return;
  if (fixedView_) leaveModelCamera();
  camera_->wheel(deltaPixels);
}

void ViewerCore::setFocused(bool focused) {
  focused_ = focused;
  if (!focused) keys_ = {};
}

// ---- loading ----

void ViewerCore::removeModel() {
  upload_.reset();
  renderer_->setModel(nullptr);
  for (auto& g : groups_) g->dispose();
  groups_.clear();
  outline_.reset();
  picker_.reset();
  model_.reset();
  fitFactor_ = 1;
  fixedView_.reset();  // its camera belonged to the model
  meshes_.clear();
  hiddenMeshes_.clear();
  renderer_->setHiddenNodes({});
  renderer_->setHighlights({}, {}, glm::vec3(0));
  ++meshesGeneration_;
  frameDue_ = true;
}

void ViewerCore::loadModel(InputFile file, std::optional<TimeCorrectionTable> corrections) {
  if (!renderer_) return;  // no scene yet
  if (callbacks_.onLoadingChange) callbacks_.onLoadingChange(true);
  removeModel();  // before the new file is read
  progress_ = std::make_shared<engine::LoadProgress>();
  loads_.push_back(std::async(
      std::launch::async,
      [file = std::move(file), corrections = std::move(corrections), progress = progress_] {
        auto out = std::make_unique<LoadResult>();
        out->file = file;
        out->corrections = corrections;
        out->progress = progress;
        try {
          engine::ImportOptions options;
          options.progress = progress.get();
          auto loaded = loadModelFile({file.name, file.path, file.bytes}, kMaxModelBytes, options);
          if (!loaded) {
            out->error = loaded.error();
            return out;
          }
          out->fileSize = loaded->fileSize;
          out->model.emplace(std::move(loaded->model));
        } catch (...) {
          out->model.reset();
          out->error = workerFailure(file.name);
        }
        return out;
      }));
}

void ViewerCore::loadImported(const std::string& fileName, std::uint64_t fileSize,
                              engine::Model model, std::optional<TimeCorrectionTable> corrections) {
  if (!renderer_) return;
  if (callbacks_.onLoadingChange) callbacks_.onLoadingChange(true);
  removeModel();
  LoadResult result;
  result.file.name = fileName;
  result.fileSize = fileSize;
  result.model.emplace(std::move(model));
  result.corrections = std::move(corrections);
  finishLoad(result);
  while (upload_) continueUpload();
}

bool ViewerCore::useModelCamera(int index) {
  auto v = fileCameraView(index);
  if (!v) return false;
  fixedView_ = *v;
  frameDue_ = true;
  return true;
}

std::optional<ViewerCore::FixedView> ViewerCore::fileCameraView(int index) const {
  if (!model_ || index < 0 || static_cast<std::size_t>(index) >= model_->cameras.size())
    return std::nullopt;
  for (std::size_t n = 0; n < model_->nodes.size(); ++n) {
    if (model_->nodes[n].camera != index) continue;
    const glm::mat4 world = model_->worldMatrix(static_cast<int>(n));
    // glTF cameras look down their local -Z with +Y up; the world matrix carries them through the
    // root's mirror and the fit's scale, which the view takes out again.
    const glm::vec3 eye(world[3]);
    const glm::vec3 forward = glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0)));
    const glm::vec3 up = glm::normalize(glm::vec3(world * glm::vec4(0, 1, 0, 0)));
    const float scale = glm::length(glm::vec3(world[1]));
    const engine::Camera& cam = model_->cameras[static_cast<std::size_t>(index)];
    FixedView v;
    v.view = glm::lookAtLH(eye, eye + forward, up);
    // A field of view outside (0, pi) has no picture; such a camera shows the orbit camera's.
    v.yfov = cam.perspective && cam.yfov > 1e-3f && cam.yfov < 3.1f ? cam.yfov : 0.8f;
    v.orthographic = !cam.perspective;
    v.camera = index;
    v.ymag = (cam.ymag != 0 ? std::abs(cam.ymag) : 1.0f) * scale;
    // An orthographic camera may start at its own position (znear 0).
    v.znear =
        v.orthographic ? std::max(cam.znear, 0.0f) * scale : std::max(cam.znear * scale, 1e-6f);
    // Without a far plane the projection is infinite; the camera's aspect ratio gives way to the
    // view's (see fileCameraProjection).
    v.zfar = cam.zfar > cam.znear ? cam.zfar * scale : 0.0f;
    return v;
  }
  return std::nullopt;
}

void ViewerCore::leaveModelCamera() {
  if (!fixedView_ || !camera_) return;
  const glm::mat4 toWorld = glm::inverse(fixedView_->view);
  const glm::dvec3 eye(toWorld[3]);
  const glm::dvec3 forward = glm::normalize(glm::dvec3(toWorld * glm::vec4(0, 0, 1, 0)));
  engine::OrbitCamera& c = *camera_;
  // The orbit turns about the point ahead at the depth of the model's centre (or where it turned
  // before, when the model lies behind).
  double distance = c.radius;
  if (model_ && !meshes_.empty()) {
    const double ahead =
        glm::dot(glm::dvec3(model_->worldBounds(kRootNode).center()) - eye, forward);
    if (ahead > 1e-6) distance = ahead;
  }
  distance = std::clamp(distance, c.lowerRadiusLimit, c.upperRadiusLimit);
  c.target = eye + forward * distance;
  const glm::dvec3 back = -forward;
  c.radius = distance;
  c.beta = std::clamp(std::acos(std::clamp(back.y, -1.0, 1.0)), c.lowerBetaLimit, c.upperBetaLimit);
  c.alpha = std::atan2(back.z, back.x);
  c.inertialAlphaOffset = c.inertialBetaOffset = c.inertialRadiusOffset = 0;
  c.inertialPanningX = c.inertialPanningY = 0;
  fixedView_.reset();
  frameDue_ = true;
}

void ViewerCore::setMaterialVariant(int index) {
  if (!model_) return;
  model_->applyMaterialVariant(index);
  // The inspector reads the materials the meshes show now.
  outline_ = std::make_shared<const SceneOutline>(SceneOutline::build(*model_));
  frameDue_ = true;
}

void ViewerCore::setSceneLights(bool on) {
  if (sceneLights_ == on) return;
  sceneLights_ = on;
  frameDue_ = true;
}

const gl::SceneLighting& ViewerCore::frameLighting() {
  if (!sceneLights_ || !model_) return lighting_;
  frameLighting_ = lighting_;
  frameLighting_.punctual = fileLights(*model_, fitFactor_);
  return frameLighting_;
}

void ViewerCore::failLoad(const std::string& message) {
  log::error("Error loading model: " + message);
  if (callbacks_.onError) callbacks_.onError(message.empty() ? "Failed to load model" : message);
  if (callbacks_.onLoadingChange) callbacks_.onLoadingChange(false);
}

std::optional<ViewerCore::LoadState> ViewerCore::loadState() const {
  if (upload_)
    return LoadState{engine::LoadProgress::Phase::Preparing, renderer_->modelUploadedBytes(),
                     renderer_->modelUploadBytes()};
  if (loads_.empty() || !progress_) return std::nullopt;
  return LoadState{progress_->phase.load(), progress_->done.load(), progress_->total.load()};
}

void ViewerCore::cancelLoad() {
  if (!loads_.empty() && progress_) progress_->cancelled = true;
  if (upload_) {
    log::info("Loading " + upload_->fileName + " was cancelled");
    removeModel();
    if (callbacks_.onLoadingChange) callbacks_.onLoadingChange(false);
  }
}

void ViewerCore::finishLoad(LoadResult& result) {
  if (result.progress && result.progress->cancelled) {
    log::info("Loading " + result.file.name + " was cancelled");
    if (callbacks_.onLoadingChange) callbacks_.onLoadingChange(false);
    return;
  }
  if (!result.model) {
    failLoad(result.error);
    return;
  }
  if (model_ || upload_) removeModel();  // an earlier load that finished later
  upload_.emplace(PendingModel{std::make_unique<Model>(std::move(*result.model)), result.file.name,
                               result.fileSize, std::move(result.corrections)});
  renderer_->beginModel(upload_->model.get(), uploadPace_);
  continueUpload();
}

void ViewerCore::continueUpload() {
  if (!upload_ || !renderer_->continueModel()) return;
  if (renderer_->modelUploadFrames() > 1)
    log::info("Uploaded " + std::to_string(renderer_->modelUploadBytes() >> 20) +
              " MB to the GPU over " + std::to_string(renderer_->modelUploadFrames()) +
              " frames, " + std::to_string(static_cast<long long>(renderer_->modelUploadMs())) +
              " ms of copying");
  PendingModel loaded = std::move(*upload_);
  upload_.reset();
  completeLoad(loaded);
}

void ViewerCore::completeLoad(PendingModel& loaded) {
  model_ = std::move(loaded.model);
  meshes_.clear();
  for (int n : model_->meshes)
    if (!Model::isRoot(n) && n >= 0 && static_cast<std::size_t>(n) < model_->nodes.size())
      meshes_.push_back(n);

  const ModelSummary summary = summarizeModel(*model_, loaded.fileName, loaded.fileSize);
  if (auto fit = fitModel(*model_)) {
    fitFactor_ = fit->factor;
    const Framing& framing = fit->framing;
    camera_->target = glm::dvec3(framing.target);
    camera_->radius = Framing::radiusFor(kFitSize, viewAspect());
    camera_->alpha = framing.azimuth;
    camera_->beta = framing.polar;
    camera_->lowerRadiusLimit = framing.lowerRadiusLimit;
    camera_->upperRadiusLimit = framing.upperRadiusLimit;
  }
  ++meshesGeneration_;
  outline_ = std::make_shared<const SceneOutline>(SceneOutline::build(*model_));
  picker_ = std::make_unique<Picker>(*model_);
  frameDue_ = true;

  // The import leaves the first group playing; the load stops and resets every group, in
  // order, so nothing plays and every animated node stands at frame 0.
  for (std::size_t g = 0; g < model_->animationGroups.size(); ++g)
    groups_.push_back(std::make_shared<EngineAnimationGroup>(*model_, static_cast<int>(g),
                                                             [this] { frameDue_ = true; }));
  if (!groups_.empty()) groups_.front()->play(ombrix::Repeat::Loop, false);
  for (auto& g : groups_) {
    g->stop();
    g->reset();
  }
  std::vector<std::shared_ptr<ombrix::AnimationGroup>> handles(groups_.begin(), groups_.end());
  std::vector<AnimationClip> clips = prepareClips(handles, loaded.corrections);

  ModelInfo info;
  info.name = summary.name;
  info.path = summary.path;
  info.meshCount = static_cast<std::int64_t>(summary.meshCount);
  info.animationCount = static_cast<std::int64_t>(summary.animationCount);
  info.totalVertices = static_cast<std::int64_t>(summary.totalVertices);
  info.totalTriangles = static_cast<std::int64_t>(summary.totalTriangles);
  info.materialCount = static_cast<std::int64_t>(summary.materialCount);
  info.textureCount = static_cast<std::int64_t>(summary.textureCount);
  info.textureFormats = summary.textureFormats;
  info.boneCount = static_cast<std::int64_t>(summary.boneCount);
  info.fileSize = static_cast<std::int64_t>(summary.fileSize);
  info.materialVariants = model_->variants.names;
  // Only what stands on a node can be used: lights to light, cameras to look through.
  std::vector<bool> cameraOnNode(model_->cameras.size(), false);
  for (const SceneNode& node : model_->nodes) {
    if (node.light >= 0 && static_cast<std::size_t>(node.light) < model_->lights.size())
      ++info.lightCount;
    if (node.camera >= 0 && static_cast<std::size_t>(node.camera) < cameraOnNode.size())
      cameraOnNode[static_cast<std::size_t>(node.camera)] = true;
  }
  if (info.lightCount > gl::shaders::kMaxDirectionalLights)
    log::warning("The model has " + std::to_string(info.lightCount) + " lights; the first " +
                 std::to_string(gl::shaders::kMaxDirectionalLights) + " light the scene");
  for (std::size_t c = 0; c < model_->cameras.size(); ++c) {
    const std::string& name = model_->cameras[c].name;
    info.cameras.push_back(!cameraOnNode[c] ? std::string()
                           : name.empty()   ? "Camera " + std::to_string(c + 1)
                                            : name);
  }

  if (callbacks_.onModelLoaded) callbacks_.onModelLoaded(info);
  if (callbacks_.onAnimationsLoaded) callbacks_.onAnimationsLoaded(clips);
  if (callbacks_.onLoadingChange) callbacks_.onLoadingChange(false);
}

void ViewerCore::applyTexture(InputFile file, bool flip) {
  if (!renderer_) return;
  if (meshes_.empty()) {
    log::warning("No meshes loaded to apply texture to");
    return;
  }
  textures_.push_back(std::async(std::launch::async, [file = std::move(file), flip] {
    auto out = std::make_unique<TextureResult>();
    out->file = file;
    out->flip = flip;
    try {
      auto bytes = readFile(file, kMaxImageBytes);
      if (!bytes) {
        out->error = bytes.error();
        return out;
      }
      auto image = decodeImage(**bytes, ImageLimits{});
      if (!image)
        out->error = file.name + ": " + image.error();
      else
        out->image.emplace(std::move(*image));
    } catch (...) {
      out->image.reset();
      out->error = workerFailure(file.name);
    }
    return out;
  }));
}

void ViewerCore::finishTexture(TextureResult& result) {
  if (!result.image) {
    log::error("Error applying texture: " + result.error);
    if (callbacks_.onError)
      callbacks_.onError(result.error.empty() ? "Failed to apply texture" : result.error);
    return;
  }
  if (!model_ || meshes_.empty()) {
    log::warning("No meshes loaded to apply texture to");
    return;
  }
  Image image = std::move(*result.image);
  image.name = result.file.name;
  if (!result.flip) {
    // The top row goes to v = 1: turn the rows over.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (std::uint32_t y = 0; y < image.height / 2; ++y)
      std::swap_ranges(
          image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
          image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
          image.rgba.begin() + static_cast<std::ptrdiff_t>((image.height - 1 - y) * row));
  }
  model_->images.push_back(std::move(image));
  Texture texture;
  texture.name = result.file.name;
  texture.image = static_cast<int>(model_->images.size()) - 1;
  model_->textures.push_back(texture);
  const int textureIndex = static_cast<int>(model_->textures.size()) - 1;

  log::info("Applying texture: " + result.file.name +
            " (flip: " + (result.flip ? "true" : "false") + ")");
  int count = 0;
  for (int n : meshes_) {
    const SceneNode& node = model_->nodes[static_cast<std::size_t>(n)];
    if (node.material < 0 || static_cast<std::size_t>(node.material) >= model_->materials.size())
      continue;
    Material& material = model_->materials[static_cast<std::size_t>(node.material)];
    material.baseColorTexture = TextureRef{};
    material.baseColorTexture.texture = textureIndex;
    log::info("  Applied to PBR material: " + material.name);
    ++count;
  }
  log::info("Texture applied to " + std::to_string(count) + " materials");
  outline_ = std::make_shared<const SceneOutline>(SceneOutline::build(*model_));
  frameDue_ = true;
}

void ViewerCore::pump() {
  // A model already going up takes its next share; one whose load finishes below takes its first
  // there, so a small model is complete in the frame its load finished.
  continueUpload();
  // Loads and textures finish in the order they complete, like the asynchronous waits they are.
  for (std::size_t i = 0; i < loads_.size();) {
    if (loads_[i].wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    auto result = collect(loads_[i]);
    loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
    finishLoad(*result);
  }
  for (std::size_t i = 0; i < textures_.size();) {
    if (textures_[i].wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    auto result = collect(textures_[i]);
    textures_.erase(textures_.begin() + static_cast<std::ptrdiff_t>(i));
    finishTexture(*result);
  }
}

void ViewerCore::waitForIdle() {
  while (!loads_.empty() || !textures_.empty() || upload_) {
    for (auto& f : loads_) f.wait();
    for (auto& f : textures_) f.wait();
    pump();
  }
}

// ---- camera and display ----

void ViewerCore::resetCamera() {
  if (!camera_ || meshes_.empty() || !model_) return;
  const Aabb bounds = model_->worldBounds(meshes_.front());
  if (bounds.empty()) return;
  const glm::vec3 size = bounds.size();
  const double largest = std::max({size.x, size.y, size.z});
  const Framing framing;
  camera_->target = glm::dvec3(bounds.center());
  camera_->radius = Framing::radiusFor(largest, viewAspect());
  camera_->alpha = framing.azimuth;
  camera_->beta = framing.polar;
  frameDue_ = true;
}

void ViewerCore::setCameraView(double alpha, double beta, double radius, const glm::dvec3& target) {
  if (!camera_) return;
  engine::OrbitCamera& c = *camera_;
  c.alpha = alpha;
  c.beta = std::clamp(beta, c.lowerBetaLimit, c.upperBetaLimit);
  c.radius = std::clamp(radius, c.lowerRadiusLimit, c.upperRadiusLimit);
  c.target = target;
  c.inertialAlphaOffset = c.inertialBetaOffset = c.inertialRadiusOffset = 0;
  c.inertialPanningX = c.inertialPanningY = 0;
  fixedView_.reset();
  frameDue_ = true;
}

void ViewerCore::setOrthographic(bool on) {
  if (!camera_ || camera_->orthographic == on) return;
  camera_->orthographic = on;
  frameDue_ = true;
}

void ViewerCore::setCameraControls(const CameraControls& controls) {
  if (!camera_) return;
  engine::OrbitCamera& c = *camera_;
  // Divisors and limits the camera cannot work with are left as they are.
  if (controls.inertia >= 0 && controls.inertia < 1)
    c.inertia = c.panningInertia = controls.inertia;
  if (controls.wheelPrecision > 0) c.wheelPrecision = controls.wheelPrecision;
  if (controls.panningSensibility > 0) c.panningSensibility = controls.panningSensibility;
  if (controls.lowerRadiusLimit > 0 && controls.upperRadiusLimit >= controls.lowerRadiusLimit) {
    c.lowerRadiusLimit = controls.lowerRadiusLimit;
    c.upperRadiusLimit = controls.upperRadiusLimit;
    c.radius = std::clamp(c.radius, c.lowerRadiusLimit, c.upperRadiusLimit);
  }
  frameDue_ = true;
}

bool ViewerCore::cameraSettled() const {
  return camera_ && !cameraMoving() && !leftDown_ && !middleDown_ && !rightDown_;
}

std::optional<ViewportPick> ViewerCore::pick(double x, double y) const {
  if (!renderer_ || !picker_ || !outline_) return std::nullopt;
  const gl::FrameView view = currentView();
  const glm::mat4 inverse = glm::inverse(view.projection * view.view);
  const float ndcX = static_cast<float>(2 * x / target_.width() - 1);
  const float ndcY = static_cast<float>(1 - 2 * y / target_.height());
  const glm::vec4 near = inverse * glm::vec4(ndcX, ndcY, -1, 1);
  const glm::vec4 far = inverse * glm::vec4(ndcX, ndcY, 1, 1);
  if (near.w == 0 || far.w == 0) return std::nullopt;
  PickRay ray;
  ray.origin = glm::vec3(near) / near.w;
  ray.direction = glm::vec3(far) / far.w - ray.origin;
  // What cannot be seen cannot be picked: neither what the user hides nor what the file does.
  std::vector<int> hidden;
  const std::vector<int> byFile = model_ ? model_->hiddenByFile() : std::vector<int>{};
  std::set_union(hiddenMeshes_.begin(), hiddenMeshes_.end(), byFile.begin(), byFile.end(),
                 std::back_inserter(hidden));
  std::vector<int> shown;
  std::set_difference(meshes_.begin(), meshes_.end(), hidden.begin(), hidden.end(),
                      std::back_inserter(shown));
  const auto hit = picker_->cast(shown, ray);
  const int row = hit ? outline_->rowOfEngineNode(hit->node) : -1;
  if (row < 0) return std::nullopt;
  return ViewportPick{outline_->nodes()[static_cast<std::size_t>(row)].id, hit->point};
}

void ViewerCore::setHiddenMeshes(std::vector<int> nodes) {
  std::sort(nodes.begin(), nodes.end());
  if (nodes == hiddenMeshes_) return;
  hiddenMeshes_ = std::move(nodes);
  if (renderer_) renderer_->setHiddenNodes(hiddenMeshes_);
  frameDue_ = true;
}

void ViewerCore::setHighlights(std::vector<int> outlined, std::vector<int> tinted,
                               const glm::vec3& color) {
  if (!renderer_) return;
  renderer_->setHighlights(std::move(outlined), std::move(tinted), color);
  frameDue_ = true;
}

std::optional<glm::dvec2> ViewerCore::takeClick() {
  return std::exchange(click_, std::nullopt);
}

bool ViewerCore::fileHidesRow(int row) const {
  if (!model_ || !outline_ || row < 0 || static_cast<std::size_t>(row) >= outline_->nodes().size())
    return false;
  const int n = outline_->nodes()[static_cast<std::size_t>(row)].engineNode;
  return n >= 0 && static_cast<std::size_t>(n) < model_->nodes.size() &&
         !model_->nodes[static_cast<std::size_t>(n)].visible;
}

std::optional<OutlineTransform> ViewerCore::currentTransform(int row) const {
  if (!model_ || !outline_ || row < 0 || static_cast<std::size_t>(row) >= outline_->nodes().size())
    return std::nullopt;
  const int n = outline_->nodes()[static_cast<std::size_t>(row)].engineNode;
  if (n < 0 || static_cast<std::size_t>(n) >= model_->nodes.size()) return std::nullopt;
  return decomposeTransform(model_->nodes[static_cast<std::size_t>(n)].transform);
}

void ViewerCore::frameBox(const Aabb& box) {
  if (!camera_ || box.empty()) return;
  const glm::vec3 size = box.size();
  const double largest = std::max({size.x, size.y, size.z, 1e-4f});
  camera_->target = glm::dvec3(box.center());
  camera_->radius = std::clamp(Framing::kDistancePerExtent * largest, camera_->lowerRadiusLimit,
                               camera_->upperRadiusLimit);
  camera_->inertialAlphaOffset = camera_->inertialBetaOffset = camera_->inertialRadiusOffset = 0;
  camera_->inertialPanningX = camera_->inertialPanningY = 0;
  fixedView_.reset();
  frameDue_ = true;
}

void ViewerCore::setAutoRotate(bool on) {
  if (!camera_) return;
  frameDue_ = true;
  if (!on) {
    autoRotation_.reset();
  } else if (!autoRotation_) {
    autoRotation_.emplace();  // a fresh behaviour turns at full speed at once
  }
}

void ViewerCore::toggleGrid(bool visible) {
  if (renderer_) grid_.visible = visible;
  frameDue_ = true;
}

void ViewerCore::toggleWireframe(bool on) {
  frameDue_ = true;
  for (int n : meshes_) setWireframe(n, on);
}

void ViewerCore::setClearColor(const glm::vec4& color) {
  if (renderer_) frameSettings_.clearColor = color;
}

std::optional<gl::MeshAppearance> ViewerCore::meshAppearance(int node) const {
  if (!renderer_) return std::nullopt;
  return renderer_->meshAppearance(node);
}

void ViewerCore::setMeshAppearance(int node, gl::MeshAppearance look) {
  if (renderer_) renderer_->setMeshAppearance(node, std::move(look));
}

std::optional<gl::MaterialState> ViewerCore::currentMaterialState(int node) const {
  if (!renderer_) return std::nullopt;
  return renderer_->materialState(node);
}

void ViewerCore::setWireframe(int node, bool on) {
  if (renderer_) renderer_->setWireframe(node, on);
}

void ViewerCore::setBackFaceCulling(int node, bool on) {
  if (renderer_) renderer_->setBackFaceCulling(node, on);
}

void ViewerCore::setCheckerImage(const engine::Image* image) {
  if (renderer_) renderer_->setCheckerImage(image);
}

void ViewerCore::setSkeletonOverlays(const std::vector<gl::SkeletonOverlay>& overlays) {
  if (renderer_) renderer_->setSkeletonOverlays(overlays);
}

void ViewerCore::prepareEnvironment() {
  if (renderer_) renderer_->prepareEnvironment();
}

void ViewerCore::setEnvironmentLighting(gl::ProceduralEnvironment sky) {
  if (!renderer_) return;
  renderer_->useEnvironment(sky);
  frameDue_ = true;
}

Result<void> ViewerCore::setEnvironmentPicture(const std::filesystem::path& path) {
  if (!renderer_) return Error{"the scene does not exist yet"};
  const std::string key = "file:" + path.string();
  if (renderer_->hasEnvironment(key)) {
    frameDue_ = true;
    return renderer_->useKeptEnvironment(key);
  }
  auto bytes = engine::readWholeFile(path, path.filename().string(), kMaxImageBytes);
  if (!bytes) return Error{"Cannot read " + path.filename().string() + ": " + bytes.error()};
  auto picture = engine::decodeEnvironmentPicture(*bytes);
  if (!picture)
    return Error{"Cannot use " + path.filename().string() +
                 " as the environment: " + picture.error()};
  if (auto r = renderer_->useEnvironment(key, *picture); !r) return r;
  frameDue_ = true;
  return {};
}

void ViewerCore::setEnvironmentRotation(double degrees) {
  frameSettings_.environmentRotation = static_cast<float>(glm::radians(degrees));
  frameDue_ = true;
}

void ViewerCore::setSkybox(bool on) {
  frameSettings_.skybox = on;
  frameDue_ = true;
}

void ViewerCore::setLightLevels(float ambient, float key, const glm::vec3& groundColor) {
  if (!renderer_) return;
  lighting_.hemi.intensity = ambient;
  lighting_.hemi.groundColor = groundColor;
  directionalLight(lighting_, LightRole::Key).intensity = key;
  frameDue_ = true;
}

void ViewerCore::lightByEnvironmentOnly() {
  lighting_.hemi.intensity = 1;
  for (auto& light : lighting_.directional) light.intensity = 0;
  frameDue_ = true;
}

void ViewerCore::setEnvironment(const std::string& preset) {
  if (!renderer_) return;
  const EnvironmentPreset* row = environmentPreset(preset);
  if (!row) return;
  frameSettings_.clearColor = clearColorOf(row->look);
  applyEnvironmentLook(lighting_, row->look);
  frameDue_ = true;
}

void ViewerCore::playAnimation(int index, bool playing) {
  if (index < 0 || static_cast<std::size_t>(index) >= groups_.size()) return;
  if (playing)
    groups_[static_cast<std::size_t>(index)]->play(ombrix::Repeat::Loop, false);
  else
    groups_[static_cast<std::size_t>(index)]->pause();
}

void ViewerCore::stopAllAnimations() {
  for (auto& g : groups_) {
    g->stop();
    g->reset();
  }
}

void ViewerCore::setAnimationFrame(int index, double frame) {
  if (index >= 0 && static_cast<std::size_t>(index) < groups_.size())
    groups_[static_cast<std::size_t>(index)]->goToFrame(frame);
}

void ViewerCore::setAnimationSpeed(int index, double ratio) {
  if (index >= 0 && static_cast<std::size_t>(index) < groups_.size())
    groups_[static_cast<std::size_t>(index)]->setSpeedRatio(ratio);
}

std::optional<std::vector<std::uint8_t>> ViewerCore::takeScreenshot() const {
  if (!renderer_) return std::nullopt;
  auto png = gl::encodePng(target_.readPixels(), target_.width(), target_.height());
  if (!png) {
    log::error("Screenshot failed: " + png.error());
    return std::nullopt;
  }
  return std::move(*png);
}

}  // namespace ombrix
