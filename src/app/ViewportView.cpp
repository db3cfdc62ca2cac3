#include "app/ViewportView.h"

#include "engine/ModelLoader.h"

#include <epoxy/gl.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "viewer/ClipPreparation.h"

namespace ombrix::app {
namespace {

double nowMs() {
  return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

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

}  // namespace

ViewportView::ViewportView(OmbrixViewerStore& store, ui::CommandTable& commands)
    : store_(store),
      core_(ViewerCallbacks{
          [this](bool loading) {
            dirty_ = true;
            store_.setLoading(loading);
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
  if (auto added = addViewportCommands(commands, core_, store_, toggles_); !added)
    log::error("The viewport's keys cannot be bound: " + added.error());
}

ViewportView::~ViewportView() = default;

void ViewportView::pointerDown(Uint8 b, double x, double y, bool ctrl) {
  dirty_ = true;
  if (b == SDL_BUTTON_LEFT) press_ = {x, y};
  pointerX_ = x;
  pointerY_ = y;
  core_.pointerDown(button(b), x, y, ctrl);
}

void ViewportView::pointerMove(double x, double y) {
  dirty_ = true;
  pointerX_ = x;
  pointerY_ = y;
  // Beyond a few pixels a press is a drag (it orbits), not a click.
  if (press_ && std::hypot(x - press_->first, y - press_->second) > 4) press_.reset();
  core_.pointerMove(x, y);
}

void ViewportView::pointerUp(Uint8 b) {
  dirty_ = true;
  core_.pointerUp(button(b));
  const bool click = b == SDL_BUTTON_LEFT && press_;
  if (b == SDL_BUTTON_LEFT) press_.reset();
  if (click && clickHook && clickHook(pointerX_, pointerY_)) return;
}

void ViewportView::wheel(double lines) {
  dirty_ = true;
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
  dirty_ = true;
  core_.setKeys(keys_);
}

void ViewportView::openFileSet(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  std::optional<std::filesystem::path> model, image, corrections;
  for (const auto& path : files) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      store_.setError("File not found: " + path.string());
      return;
    }
    const std::string ext = engine::lowerEnding(path.filename().string());
    if (engine::isModelEnding(ext) && !model) model = path;
    if ((ext == ".png" || ext == ".jpg" || ext == ".jpeg") && !image) image = path;
    if (ext == ".json" && !corrections) corrections = path;
  }
  if (!model && !image) {
    store_.setError("No model or image among the files");
    return;
  }
  dirty_ = true;
  if (model) {
    std::optional<TimeCorrectionTable> table;
    if (corrections) {
      std::ifstream in(*corrections, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      if (auto parsed = parseTimeCorrections(text.str()); parsed)
        table = std::move(*parsed);
      else
        log::warning("Time corrections not read: " + parsed.error());
    }
    lastSet_ = files;
    toggles_.clipPlaying = false;
    store_.addRecentFile({model->string(), model->filename().string()});
    core_.loadModel(inputFile(*model), std::move(table));
  }
  if (image) core_.applyTexture(inputFile(*image));
}

void ViewportView::reload() {
  if (!lastSet_.empty()) openFileSet(std::vector(lastSet_));
}

bool ViewportView::needsFrame() const {
  return !started_ || dirty_ || core_.needsFrame() || camera_.flying();
}

engine::gl::FrameTexture ViewportView::render(int width, int height) {
  if (!started_) {
    started_ = true;
    if (auto r = core_.attachSurface(std::max(width, 1), std::max(height, 1)); !r)
      log::error("The 3D view cannot start: " + r.error());
  }
  if (!core_.isEngineReady()) return {};
  if (!store_.state().engineReady) store_.setEngineReady(true);
  overlays_.refresh();
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    dirty_ = true;
    core_.resize(width, height);
  }
  camera_.advance(nowMs());
  if (dirty_ || core_.needsFrame()) {
    dirty_ = false;
    core_.renderFrame(nowMs());
    animations_.update();
    camera_.update();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  return core_.frameTexture();
}

}  // namespace ombrix::app
