// The 3D frame copied into the window must give exactly the pixels of the textured quad it
// replaces, clipped the same way, with what is drawn before and after it in place.
#include "imgui/FrameCopy.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/gl/EglHeadless.h"
#include "imgui/OpaqueFill.h"

namespace ombrix::imgui {
namespace {

constexpr int kWidth = 96, kHeight = 64, kFrameW = 40, kFrameH = 30;

class FrameCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));

    // A frame of distinct opaque pixels, stored bottom row first as the renderer's is.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kFrameW; ++x)
        pixels.insert(pixels.end(),
                      {std::uint8_t(x * 6), std::uint8_t(y * 8), std::uint8_t(x * y % 251), 255});
    glGenTextures(1, &frame_);
    glBindTexture(GL_TEXTURE_2D, frame_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kFrameW, kFrameH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &frameFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame_, 0);

    glGenTextures(1, &window_);
    glBindTexture(GL_TEXTURE_2D, window_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGenFramebuffers(1, &windowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, window_, 0);
  }
  void TearDown() override {
    if (!imgui_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui_);
  }

  // One interface frame: a background, the frame at `at` (copied when `opaque`, else the quad)
  // inside `clip`, a translucent band over it; returns the window's pixels and whether it was
  // copied.
  std::pair<std::vector<std::uint8_t>, bool> draw(ImVec2 at, bool opaque, ImVec4 clip) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    addOpaqueRect(dl, ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(30, 60, 90, 255));
    dl->PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
    const bool copied = copy_.add(dl, {frameFbo_, frame_, kFrameW, kFrameH, opaque}, at);
    dl->PopClipRect();
    dl->AddRectFilled(ImVec2(0, 20), ImVec2(kWidth, 28), IM_COL32(255, 255, 255, 100));
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return {pixels, copied};
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  ImGuiContext* imgui_ = nullptr;
  GLuint frame_ = 0, frameFbo_ = 0, window_ = 0, windowFbo_ = 0;
  FrameCopy copy_;
};

TEST_F(FrameCopyTest, CopyGivesTheQuadsPixels) {
  const ImVec4 whole(0, 0, kWidth, kHeight);
  struct Case {
    ImVec2 at;
    ImVec4 clip;
  };
  // Inside the window; past its right and bottom edges; cut by a clip rectangle.
  for (const Case& c :
       {Case{{7, 11}, whole}, Case{{70, 45}, whole}, Case{{10, 5}, ImVec4(15, 8, 40, 30)}}) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    const auto [quad, quadCopied] = draw(c.at, false, c.clip);
    const auto [copy, copied] = draw(c.at, true, c.clip);
    EXPECT_FALSE(quadCopied);
    EXPECT_TRUE(copied);
    EXPECT_EQ(quad, copy);
  }
}

TEST_F(FrameCopyTest, AFrameBetweenPixelsIsDrawnAsTheQuad) {
  EXPECT_FALSE(draw(ImVec2(7.5f, 11), true, ImVec4(0, 0, kWidth, kHeight)).second);
}

}  // namespace
}  // namespace ombrix::imgui
