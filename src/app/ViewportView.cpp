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

// The key as the command table names it; keys it has no name for give Key::None.
ui::KeyPress keyPress(const SDL_Keysym& sym) {
  using ui::Key;
  Key key = Key::None;
  const SDL_Keycode code = sym.sym;
  if (code >= SDLK_a && code <= SDLK_z) {
    key = static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  } else if (code >= SDLK_0 && code <= SDLK_9) {
    key = static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
  } else if (code >= SDLK_F1 && code <= SDLK_F12) {
    key = static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  } else {
    static constexpr std::pair<SDL_Keycode, Key> kOthers[] = {
        {SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Enter},        {SDLK_ESCAPE, Key::Escape},
        {SDLK_TAB, Key::Tab},     {SDLK_BACKSPACE, Key::Backspace}, {SDLK_DELETE, Key::Delete},
        {SDLK_LEFT, Key::Left},   {SDLK_RIGHT, Key::Right},         {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},   {SDLK_PERIOD, Key::Period},       {SDLK_COMMA, Key::Comma},
    };
    for (const auto& [sdl, named] : kOthers)
      if (code == sdl) key = named;
  }
  ui::Modifiers modifiers = 0;
  if (sym.mod & KMOD_CTRL) modifiers |= ui::kCtrl;
  if (sym.mod & KMOD_SHIFT) modifiers |= ui::kShift;
  if (sym.mod & KMOD_ALT) modifiers |= ui::kAlt;
  return {key, modifiers};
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
  if (auto added = addViewportCommands(commands_, core_, store_, toggles_); !added)
    log::error("The viewport's keys cannot be bound: " + added.error());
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
  if (down && !key.repeat) commands_.dispatch(keyPress(key.keysym));
}

void ViewportView::dropped(const char* path) {
  InputFile file;
  file.path = path;
  file.name = file.path.filename().string();
  const std::string ext = lowerExtension(file.path);
  if (ext == ".glb") {
    toggles_.clipPlaying = false;
    core_.loadModel(std::move(file));
  } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
    core_.applyTexture(std::move(file));
  } else {
    log::warning("Not a model or an image: " + file.name);
  }
}

void ViewportView::frame(int drawableWidth, int drawableHeight) {
  // The frame has the viewport region's size in drawable pixels (the whole window for now), so
  // it is shown pixel for pixel, sharp on a scaled display too.
  if (!started_) {
    started_ = true;
    if (auto r = core_.attachSurface(drawableWidth, drawableHeight); !r)
      log::error("The 3D view cannot start: " + r.error());
  }
  if (core_.isEngineReady()) {
    if (!store_.state().engineReady) store_.setEngineReady(true);
    overlays_.refresh();
    core_.resize(drawableWidth, drawableHeight);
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
