// The splash window's interface module: the branded card with its animated logo, the timed
// progress and, when it has run its course, the `finish_splash` request to the host. Drawn with
// its own Dear ImGui context in the splash window's GL context.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/SplashSequence.h"
#include "host/WindowView.h"
#include "platform/Clock.h"
#include "resources/ResourceTable.h"

struct ImGuiContext;
struct ImFont;
struct ImDrawList;

namespace ombrix::host {

class SplashView final : public WindowView {
 public:
  // requestFinish sends `finish_splash`; scale is the display's scale factor.
  SplashView(SDL_Window* window, SDL_GLContext gl, const resources::ResourceTable& resources,
             const Clock& clock, double scale, std::function<void()> requestFinish);
  ~SplashView() override;

  void handleEvent(const SDL_Event& event) override;
  void frame(int drawableWidth, int drawableHeight) override;

  const SplashSequence& sequence() const { return sequence_; }

 private:
  struct Texture {
    unsigned id = 0;
    int width = 0, height = 0;
  };
  void loadFonts(const resources::ResourceTable& resources);
  void loadImages(const resources::ResourceTable& resources);
  void drawCard(ImDrawList* dl, double now);
  void drawLogoBlock(ImDrawList* dl, double now, float cx, float cy);

  ImGuiContext* imgui_ = nullptr;
  const Clock& clock_;
  double scale_;
  SplashSequence sequence_;
  ImFont* titleBold_ = nullptr;
  ImFont* titleRegular_ = nullptr;
  ImFont* status_ = nullptr;
  ImFont* percent_ = nullptr;
  ImFont* version_ = nullptr;
  Texture logo_, logoShadow_, glow_;
};

}  // namespace ombrix::host
