#include "app/ViewportView.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/BackgroundColors.h"
#include "platform/Log.h"

namespace ombrix::app {
namespace {

std::string lowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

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

}  // namespace

ViewportView::ViewportView(SDL_Window* window, OmbrixViewerStore& store)
    : window_(window),
      store_(store),
      core_(ViewerCallbacks{
          [this](bool loading) { store_.setLoading(loading); },
          [this](const ModelInfo& info) {
            log::info("Loaded " + info.path + ": " + std::to_string(info.meshCount) + " meshes, " +
                      std::to_string(info.totalVertices) + " vertices, " +
                      std::to_string(info.totalTriangles) + " triangles");
            store_.setModelInfo(info);
          },
          [this](const std::vector<AnimationClip>& clips) { store_.setAnimations(clips); },
          [this](const std::string& message) { store_.setError(message); }}),
      overlays_(store, core_),
      animations_(store),
      camera_(store, core_) {
  store_.setEngineReady(false);
}

ViewportView::~ViewportView() = default;

void ViewportView::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      core_.pointerDown(button(event.button.button), event.button.x, event.button.y,
                        (SDL_GetModState() & KMOD_CTRL) != 0);
      break;
    case SDL_MOUSEBUTTONUP:
      core_.pointerUp(button(event.button.button));
      break;
    case SDL_MOUSEMOTION:
      core_.pointerMove(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEWHEEL: {
      // SDL counts lines away from the user as positive; the camera wants pixels toward them.
      const double lines = event.wheel.preciseY;
      core_.wheel(-lines * engine::OrbitCamera::kPixelsPerWheelLine);
      break;
    }
    case SDL_KEYDOWN:
      key(event.key, true);
      break;
    case SDL_KEYUP:
      key(event.key, false);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) core_.setFocused(false);
      break;
    case SDL_DROPFILE:
      if (event.drop.file) {
        dropped(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    default:
      break;
  }
}

void ViewportView::key(const SDL_KeyboardEvent& key, bool down) {
  const SDL_Keycode code = key.keysym.sym;
  const Uint16 mods = key.keysym.mod;
  keys_.ctrl = (mods & KMOD_CTRL) != 0;
  keys_.alt = (mods & KMOD_ALT) != 0;
  keys_.meta = (mods & KMOD_GUI) != 0;
  switch (code) {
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
      break;
  }
  core_.setKeys(keys_);
  if (!down || key.repeat) return;
  // Until the viewport's toolbar arrives: F frames the model, G and W toggle grid and
  // wireframe, Space plays or pauses the first clip, E steps through the light presets.
  switch (code) {
    case SDLK_f:
      core_.resetCamera();
      break;
    case SDLK_g:
      gridOn_ = !gridOn_;
      core_.toggleGrid(gridOn_);
      break;
    case SDLK_w:
      wireframeOn_ = !wireframeOn_;
      core_.toggleWireframe(wireframeOn_);
      break;
    case SDLK_SPACE:
      clipPlaying_ = !clipPlaying_;
      core_.playAnimation(0, clipPlaying_);
      break;
    case SDLK_e:
      // The toolbar's environment button: its own state, dark -> studio -> outdoor -> dark.
      environment_ = &nextEnvironmentPreset(environment_->preset);
      core_.setEnvironment(std::string(environment_->preset));
      break;
    default:
      storeKey(code);
      break;
  }
}

void ViewportView::storeKey(SDL_Keycode code) {
  // Until the view and environment panels exist, these keys change the store's display
  // settings the way the panels will: 1 to 0 pick the view mode, A, B, K and C toggle axes,
  // bounds, skeleton and back-face culling, P steps through the environment presets and T
  // toggles the transparent background.
  static const char* kModes[] = {"shaded",   "wireframe", "albedo",  "metallic", "roughness",
                                 "emissive", "ao",        "normals", "uv",       "vertexColors"};
  if (code >= SDLK_1 && code <= SDLK_9) {
    store_.setViewMode(kModes[code - SDLK_1]);
    return;
  }
  switch (code) {
    case SDLK_0:
      store_.setViewMode(kModes[9]);
      break;
    case SDLK_a:
      store_.toggleAxes();
      break;
    case SDLK_b:
      store_.toggleBounds();
      break;
    case SDLK_k:
      store_.toggleSkeleton();
      break;
    case SDLK_c:
      store_.toggleBackfaceCulling();
      break;
    case SDLK_t:
      store_.setBackgroundTransparent(!store_.state().environment->backgroundTransparent);
      break;
    case SDLK_p:
      store_.setPreset(
          std::string(nextEnvironmentPreset(store_.state().environment->preset).preset));
      break;
    default:
      break;
  }
}

void ViewportView::dropped(const char* path) {
  InputFile file;
  file.path = path;
  file.name = file.path.filename().string();
  const std::string ext = lowerExtension(file.path);
  if (ext == ".glb") {
    clipPlaying_ = false;
    core_.loadModel(std::move(file));
  } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
    core_.applyTexture(std::move(file));
  } else {
    log::warning("Not a model or an image: " + file.name);
  }
}

void ViewportView::frame(int drawableWidth, int drawableHeight) {
  // The render buffer follows the window's size in layout pixels.
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (!started_) {
    started_ = true;
    if (auto r = core_.attachSurface(width, height); !r)
      log::error("The 3D view cannot start: " + r.error());
  }
  if (core_.isEngineReady()) {
    if (!store_.state().engineReady) store_.setEngineReady(true);
    overlays_.refresh();
    core_.resize(width, height);
    // The 3D frame is drawn only when it would differ from the last one; the window still
    // shows that one on every refresh.
    if (core_.needsFrame()) {
      core_.renderFrame(nowMs());
      animations_.update();
      camera_.update();
    }
    // The theme's background shows where the scene is transparent.
    const Rgb8 behind = kThemeBackground;
    core_.presentTo(0, drawableWidth, drawableHeight,
                    glm::vec3(behind.red(), behind.green(), behind.blue()));
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(kDarkBackground.red(), kDarkBackground.green(), kDarkBackground.blue(), 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

}  // namespace ombrix::app
