// Draws the splash card into an offscreen SDL window and reads its pixels back.
#include "host/SplashView.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <array>
#include <cstdlib>
#include <string>

namespace ombrix::host {
namespace {

class SplashViewTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    window_ = SDL_CreateWindow("splash", 0, 0, 480, 320, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window_) << SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    ASSERT_TRUE(gl_) << SDL_GetError();
    SDL_GL_MakeCurrent(window_, gl_);
    pinGlDriver();
  }

  // SDL unloads the GL driver when it quits, and what the driver keeps for the process would
  // then look leaked. One more reference keeps it loaded to the end.
  static void pinGlDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
          const std::string name = info->dlpi_name ? info->dlpi_name : "";
          if (name.ends_with("_dri.so")) dlopen(name.c_str(), RTLD_NOW | RTLD_NODELETE);
          return 0;
        },
        nullptr);
  }
  void TearDown() override {
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  std::array<int, 4> pixel(int x, int y) {
    std::array<unsigned char, 4> p{};
    glReadPixels(x, 320 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2], p[3]};
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
};

TEST_F(SplashViewTest, DrawsARoundedCardOnATransparentWindow) {
  ManualClock clock(5000);
  int requests = 0;
  SplashView view(window_, gl_, resources::embeddedResources(), clock, 1.0, [&] { ++requests; });
  clock.advance(1250);  // half-way: the content has faded in
  view.frame(480, 320);

  EXPECT_EQ(pixel(0, 0)[3], 0) << "outside the rounded corner";
  EXPECT_EQ(pixel(479, 319)[3], 0);
  const auto inside = pixel(60, 160);  // card background, left of the content
  EXPECT_EQ(inside[3], 255);
  EXPECT_LE(inside[0], 0x14);
  EXPECT_LE(inside[2], 0x18);
  const auto border = pixel(240, 0);  // the violet border along the top edge
  EXPECT_GT(border[2], border[1]);
  EXPECT_EQ(requests, 0);
}

TEST_F(SplashViewTest, FadesOutAndRequestsTheHandOverOnce) {
  ManualClock clock;
  int requests = 0;
  SplashView view(window_, gl_, resources::embeddedResources(), clock, 1.0, [&] { ++requests; });
  for (int t = 0; t <= 4000; t += 16) {
    clock.set(t);
    view.frame(480, 320);
  }
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(view.sequence().phase(), SplashSequence::Phase::HandingOver);
  EXPECT_EQ(pixel(240, 160)[3], 0) << "the faded card is fully transparent";
}

}  // namespace
}  // namespace ombrix::host
