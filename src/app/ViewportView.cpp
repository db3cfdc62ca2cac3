#include "app/ViewportView.h"

#include <epoxy/gl.h>

#include <any>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/FileSet.h"
#include "platform/Log.h"
#include "viewer/ClipPreparation.h"

namespace ombrix::app {
namespace {

// The wait between a set's model being in place and its image going on the materials.
constexpr double kImageDelayMs = 100;

// A 3D frame is drawn a step per turn of the loop, each step about this long once the driver
// has drawn it: with the interface's own frame (about 9 ms on a software rasteriser) a turn
// stays near 20 ms, so a hover or a click shows within a few turns however long the 3D frame
// takes. Steps are bounded by the model's vertices (the first share 40,000 triangles) and by
// bands of the frame's rows; both follow the measured time (see bench/README.md, "The
// interface never waits for the 3D view").
constexpr std::uint64_t kFrameBudget = 3 * 40'000;
constexpr double kFrameStepMs = 8;

PointerButton button(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_MIDDLE:
      return PointerButton::Middle;
    case SDL_BUTTON_RIGHT:
      return PointerButton::Right;
    default:
      return PointerButton::Left;
  }
}

InputFile inputFile(const std::filesystem::path& path) {
  InputFile file;
  file.path = path;
  file.name = path.filename().string();
  return file;
}

std::string megabytes(std::uint64_t bytes) {
  std::ostringstream out;
  out.precision(bytes < (std::uint64_t{10} << 20) ? 1 : 0);
  out << std::fixed << static_cast<double>(bytes) / (1 << 20) << " MB";
  return out.str();
}

}  // namespace

ViewportView::ViewportView(OmbrixViewerStore& store, ui::CommandTable& commands, EventBus& events,
                           FileSaver& saver, const Clock* clock)
    : store_(store),
      clock_(clock ? *clock : steadyClock_),
      commands_(commands),
      saver_(saver),
      core_(ViewerCallbacks{
          [this](bool loading) {
            dirty_ = true;
            store_.setLoading(loading);
            if (loading) return;
            // A load that failed or was cancelled ends without a model, and the one shown before
            // went when it started: every panel must say so rather than describe the old one
            // over an empty view. Another load still on its way reports for itself.
            if (!core_.model() && !core_.loadState()) store_.clearModel();
            if (pendingImage_) {
              if (core_.model())
                imageDueMs_ = clock_.nowMs() + kImageDelayMs;
              else
                pendingImage_.reset();
            }
          },
          [this](const ModelInfo& info) {
            log::info("Loaded " + info.path + ": " + std::to_string(info.meshCount) + " meshes, " +
                      std::to_string(info.totalVertices) + " vertices, " +
                      std::to_string(info.totalTriangles) + " triangles");
            store_.setModelInfo(info);
            dirty_ = true;
          },
          [this](const std::vector<AnimationClip>& clips) { store_.setAnimations(clips); },
          [this](const std::string& message) {
            dirty_ = true;
            store_.setError(message);
          }}),
      overlays_(store, core_),
      animations_(store),
      camera_(store, core_) {
  store_.setEngineReady(false);
  core_.setFrameBudget(kFrameBudget, kFrameStepMs);
  if (auto added = addViewportCommands(commands, core_, store_, toggles_); !added)
    log::error("The viewport's keys cannot be bound: " + added.error());

  using Paths = std::vector<std::filesystem::path>;
  requests_.push_back(events.subscribe("openFile", [this](const std::any& payload) {
    if (const auto* file = std::any_cast<std::filesystem::path>(&payload)) loadFileSet({*file});
  }));
  requests_.push_back(events.subscribe("openFiles", [this](const std::any& payload) {
    if (const auto* files = std::any_cast<Paths>(&payload)) loadFileSet(*files);
  }));
  requests_.push_back(events.subscribe("reloadModel", [this](const std::any&) { reload(); }));
  // The File menu's request carries nothing; the Tools tab's carries its options and is the
  // tools' own (a picture of a chosen size), so it must not also save the view here.
  requests_.push_back(events.subscribe("takeScreenshot", [this](const std::any& payload) {
    if (!payload.has_value()) takeScreenshot();
  }));
}

ViewportView::~ViewportView() = default;

// Pointer input changes the picture only through the camera (a drag, the wheel), which the core
// sees itself, or through what a click selects, which reaches the core as a highlight: a pointer
// passing over the view or the interface asks for no 3D frame.
void ViewportView::pointerDown(Uint8 b, double x, double y, bool ctrl) {
  if (b == SDL_BUTTON_LEFT) press_ = {x, y};
  pointerX_ = x;
  pointerY_ = y;
  core_.pointerDown(button(b), x, y, ctrl);
}

void ViewportView::pointerMove(double x, double y) {
  pointerX_ = x;
  pointerY_ = y;
  // Beyond a few pixels a press is a drag (it orbits), not a click.
  if (press_ && std::hypot(x - press_->first, y - press_->second) > 4) press_.reset();
  core_.pointerMove(x, y);
}

void ViewportView::pointerUp(Uint8 b) {
  core_.pointerUp(button(b));
  const bool click = b == SDL_BUTTON_LEFT && press_;
  if (b == SDL_BUTTON_LEFT) press_.reset();
  if (click && clickHook && clickHook(pointerX_, pointerY_)) return;
}

void ViewportView::wheel(double lines) {
  // SDL counts lines away from the user as positive; the camera wants pixels toward them.
  core_.wheel(-lines * engine::OrbitCamera::kPixelsPerWheelLine);
}

void ViewportView::cameraKey(const SDL_KeyboardEvent& key, bool down) {
  const Uint16 mods = key.keysym.mod;
  keys_.ctrl = (mods & KMOD_CTRL) != 0;
  keys_.alt = (mods & KMOD_ALT) != 0;
  keys_.meta = (mods & KMOD_GUI) != 0;
  switch (key.keysym.sym) {
    case SDLK_LEFT:
      keys_.left = down;
      break;
    case SDLK_RIGHT:
      keys_.right = down;
      break;
    case SDLK_UP:
      keys_.up = down;
      break;
    case SDLK_DOWN:
      keys_.down = down;
      break;
    default:
      return;
  }
  // Held arrows turn the camera only while the view has the focus; the core sees that motion.
  core_.setKeys(keys_);
}

void ViewportView::loadFileSet(const std::vector<std::filesystem::path>& files) {
  // A new set clears the last one's message.
  store_.setError(std::nullopt);
  const FileSet set = sortFiles(files);
  for (const auto* path : {&set.model, &set.image, &set.corrections, &set.environment}) {
    std::error_code ec;
    if (*path && !std::filesystem::is_regular_file(**path, ec)) {
      store_.setError("File not found: " + (*path)->string());
      return;
    }
  }
  if (auto why = whyNothingLoads(set, static_cast<bool>(core_.model()))) {
    store_.setError(*why);
    return;
  }
  dirty_ = true;
  // A light picture becomes the environment (and is read again at the next start).
  if (set.environment) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*set.environment, ec);
    store_.setHDRI((ec ? *set.environment : absolute).string());
    if (!set.model && !set.image) return;
  }
  if (!set.model) {
    // A lone image for the model on screen.
    core_.applyTexture(inputFile(*set.image));
    return;
  }
  std::optional<TimeCorrectionTable> table;
  if (set.corrections) {
    std::ifstream in(*set.corrections, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (auto parsed = parseTimeCorrections(text.str()); parsed) {
      log::info("Loaded animation time corrections: " + text.str());
      table = std::move(*parsed);
    } else {
      log::error("Failed to parse animation times JSON: " + parsed.error());
    }
  }
  lastSet_ = files;
  pendingImage_ = set.image;
  imageDueMs_.reset();
  store_.addRecentFile({set.model->string(), set.model->filename().string()});
  core_.loadModel(inputFile(*set.model), std::move(table));
}

void ViewportView::reload() {
  if (!lastSet_.empty()) loadFileSet(std::vector(lastSet_));
}

void ViewportView::drop(const std::vector<std::filesystem::path>& files) {
  dragOver_ = false;
  if (files.empty()) return;
  switch (dropAction(files, static_cast<bool>(store_.state().modelInfo))) {
    case DropAction::OpenFirst:
      loadFileSet({files.front()});
      break;
    case DropAction::LoadSet:
      loadFileSet(files);
      break;
    case DropAction::ApplyImage:
      // The message of an earlier failure stays until the next set.
      dirty_ = true;
      core_.applyTexture(inputFile(files.front()));
      break;
  }
}

void ViewportView::takeScreenshot() {
  if (!core_.isEngineReady()) return;
  // A picture on its way is completed first: the file shows what the view shows.
  core_.finishFrame();
  const auto png = core_.takeScreenshot();
  if (!png) return;
  const auto& info = store_.state().modelInfo;
  const std::string name = screenshotName(info ? info->name : std::string());
  auto saved = saver_.save(name, *png);
  if (!saved) {
    log::error("Screenshot not saved: " + saved.error());
    store_.setError("Screenshot not saved: " + saved.error());
    return;
  }
  log::info("Screenshot saved: " + saved->string());
  interface_.notify("Saved " + saved->filename().string() + " to " +
                    saved->parent_path().filename().string());
}

void ViewportView::cancelLoad() {
  if (!store_.state().isLoading) return;
  pendingImage_.reset();
  core_.cancelLoad();
}

void ViewportView::applyPendingTexture() {
  if (!pendingImage_ || !imageDueMs_ || clock_.nowMs() < *imageDueMs_) return;
  core_.applyTexture(inputFile(*pendingImage_));
  pendingImage_.reset();
  imageDueMs_.reset();
  dirty_ = true;
}

bool ViewportView::needsFrame() const {
  // A 3D frame wanted or on its way is drawn by shares (hasStep); the interface draws when it
  // completes, and while loads report progress.
  return !started_ || (pictureNew_ && !blurDue_) || imageDueMs_.has_value() || arrivalHeld_ ||
         core_.loading() || (!hasStep() && (dirty_ || core_.needsFrame()));
}

engine::gl::FrameTexture ViewportView::render(int width, int height) {
  if (!started_) {
    started_ = true;
    if (auto r = core_.attachSurface(std::max(width, 1), std::max(height, 1)); !r)
      log::error("The 3D view cannot start: " + r.error());
  }
  if (!core_.isEngineReady()) return {};
  if (!store_.state().engineReady) store_.setEngineReady(true);
  // A load that completes here reports to the store first, so that the controllers below bring
  // its settings to the new model before its first frame. Its arrival also changes the layout
  // (the panels show) in the interface's next frame, so the model's first 3D frame waits for
  // that size rather than being drawn twice: a huge model's frame takes seconds on a software
  // rasteriser.
  const std::uint64_t generation = core_.meshesGeneration();
  if (core_.needsFrame()) core_.advanceLoads();
  const bool arrived = core_.meshesGeneration() != generation && core_.model();
  overlays_.refresh();
  applyPendingTexture();
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    dirty_ = true;
    core_.resize(width, height);
  }
  camera_.advance(clock_.nowMs());
  // The clips' time moves every turn (the timeline's time display follows it), whether or not
  // a 3D frame is drawn in it.
  core_.advanceClock(clock_.nowMs());
  // While a load runs the window keeps drawing its progress (the loads advanced above), but
  // the 3D frame is drawn again only when its picture changes.
  // A model's first frame can take seconds on a software rasteriser: the loading overlay stays
  // up and says so until it is drawn, so the window never sits still with nothing explained.
  if (arrived) firstFramePending_ = true;
  arrivalHeld_ = arrived;
  // Where the loop draws the 3D frame's shares between the interface's frames, this frame
  // draws none: its answer to input never waits for 3D work. A caller that only draws frames
  // (a test, a tool) gets a share in each.
  if (!steppedSinceRender_ && hasStep()) drawStep();
  steppedSinceRender_ = false;
  pictureNew_ = false;
  animations_.update();
  return core_.frameTexture();
}

bool ViewportView::hasStep() const {
  return started_ && core_.isEngineReady() && !arrivalHeld_ &&
         (dirty_ || blurDue_ || core_.needsRender() || core_.frameInProgress());
}

void ViewportView::step() {
  if (!hasStep()) return;
  camera_.advance(clock_.nowMs());
  core_.advanceClock(clock_.nowMs());
  drawStep();
  steppedSinceRender_ = true;
}

void ViewportView::drawStep() {
  // The completed frame's blurred copy (the panels' backdrop) is a share of its own.
  if (blurDue_) {
    blurDue_ = false;
    if (store_.state().modelInfo) {
      (void)core_.blurredFrameTexture();
      glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  // Input only asks for a frame when none is on its way: what it changed in the view (the
  // camera) the core sees itself, and a pointer passing over a huge model must not start its
  // frame again and again.
  if (dirty_ && !core_.frameInProgress()) core_.requestFrame();
  dirty_ = false;
  // A frame over the budget is drawn over several shares; until it is complete the frame
  // texture keeps the last picture (or the loading overlay stays up).
  if (core_.drawFrameStep(clock_.nowMs())) {
    firstFramePending_ = false;
    pictureNew_ = true;
    blurDue_ = true;
  }
  camera_.update();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ui::frame::LoadStatus ViewportView::loadStatus() const {
  ui::frame::LoadStatus status;
  const auto state = core_.loadState();
  if (!state) {
    if (firstFramePending_ && !store_.state().isLoading) {
      status.phase = "Drawing the first frame";
      status.cancellable = false;
      if (const auto share = core_.frameProgress(); share && *share > 0)
        status.fraction = static_cast<float>(*share);
    }
    return status;
  }
  using Phase = engine::LoadProgress::Phase;
  const double share =
      state->total > 0 ? static_cast<double>(state->done) / static_cast<double>(state->total) : -1;
  switch (state->phase) {
    case Phase::Reading:
      status.phase = state->total > 0 ? "Reading the file: " + megabytes(state->done) + " of " +
                                            megabytes(state->total)
                                      : "Reading the file";
      status.fraction = static_cast<float>(share);
      break;
    case Phase::Parsing:
      status.phase = "Parsing the model";
      break;
    case Phase::DecodingImages:
      status.phase = "Decoding textures: " + std::to_string(state->done) + " of " +
                     std::to_string(state->total);
      status.fraction = static_cast<float>(share);
      break;
    case Phase::Preparing:
      status.phase = state->total > 0 ? "Uploading to the GPU: " + megabytes(state->done) + " of " +
                                            megabytes(state->total)
                                      : "Uploading to the GPU";
      status.fraction = static_cast<float>(share);
      break;
  }
  return status;
}

void ViewportView::drawInterface(ImVec2 min, ImVec2 max, ImTextureID logo) {
  const StoreState& s = store_.state();
  ui::frame::ViewportInterfaceInput in;
  in.facts.engineReady = s.engineReady;
  in.facts.hasModel = static_cast<bool>(s.modelInfo);
  in.facts.loading = s.isLoading || (firstFramePending_ && s.modelInfo);
  in.facts.dragOver = dragOver_;
  in.facts.error = s.error;
  in.toolbar.grid = s.visualization->showGrid;
  in.toolbar.wireframe = s.visualization->showWireframeOverlay;
  in.toolbar.autoRotate = toggles_.autoRotate;
  in.toolbar.environment = s.environment->preset;
  if (in.facts.loading) in.load = loadStatus();
  in.backend = core_.backendName();
  in.vulkan = core_.isVulkan();
  in.logo = logo;
  if (in.facts.hasModel || in.facts.loading) {
    if (auto blurred = core_.blurredFrameTexture(); blurred && blurred->id)
      in.backdrop = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(blurred->id));
  }

  const ui::frame::ViewportRequests asked = interface_.draw(min, max, in);
  if (asked.browse && pickers_.openOne) pickers_.openOne();
  if (asked.dismissError) store_.setError(std::nullopt);
  using ui::frame::ToolbarButton;
  switch (asked.toolbar) {
    case ToolbarButton::Open:
      if (pickers_.openMany) pickers_.openMany();
      break;
    case ToolbarButton::Grid:
      commands_.run("viewport.grid");
      break;
    case ToolbarButton::Wireframe:
      commands_.run("viewport.wireframe");
      break;
    case ToolbarButton::AutoRotate:
      commands_.run("viewport.autoRotate");
      break;
    case ToolbarButton::Environment:
      commands_.run("viewport.environment");
      break;
    case ToolbarButton::ResetView:
      commands_.run("viewport.frameModel");
      break;
    case ToolbarButton::Screenshot:
      takeScreenshot();
      break;
    case ToolbarButton::None:
      break;
  }
  // What the buttons change reaches the core through the store and its controllers; Open and
  // Screenshot change nothing in the picture.
  if (asked.toolbar != ToolbarButton::None && asked.toolbar != ToolbarButton::Open &&
      asked.toolbar != ToolbarButton::Screenshot)
    dirty_ = true;
}

}  // namespace ombrix::app
