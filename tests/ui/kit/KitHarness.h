// An ImGui context with the kit and no window: input goes in through ImGui's IO (pointer,
// buttons, keys, typed characters) and time through a manual clock, one frame at a time.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "resources/ResourceTable.h"
#include "ui/kit/Kit.h"

namespace ombrix::ui::kit::test {

class KitHarness {
 public:
  explicit KitHarness(CursorSink* cursors = nullptr) {
    context_ = ImGui::CreateContext(&atlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    io.MousePos = ImVec2(-1000, -1000);
    applyTheme(ImGui::GetStyle(), 1);
    kit_ = std::make_unique<Kit>(fonts(), clock, cursors);
  }
  ~KitHarness() {
    kit_.reset();
    ImGui::DestroyContext(context_);
  }
  KitHarness(const KitHarness&) = delete;
  KitHarness& operator=(const KitHarness&) = delete;

  // One frame drawing `draw` in a window that covers the display.
  void frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    kit_->beginFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
    kit_->endFrame();
    ImGui::Render();
  }

  void pointer(ImVec2 at) { ImGui::GetIO().MousePos = at; }
  void button(bool down) { ImGui::GetIO().MouseDown[0] = down; }
  // Press and release at a point: two frames.
  void click(ImVec2 at, const std::function<void()>& draw) {
    pointer(at);
    button(true);
    frame(draw);
    button(false);
    frame(draw);
  }
  // A key held for one frame, then released for one.
  void key(ImGuiKey key, const std::function<void()>& draw, bool shift = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = shift;
    io.KeysDown[key] = true;
    frame(draw);
    io.KeysDown[key] = false;
    frame(draw);
    io.KeyShift = false;
  }

  Kit& kit() { return *kit_; }
  ManualClock clock{1000};

  // The atlas is made once per test program: rasterising every face takes a while.
  static ImFontAtlas& atlas() {
    static ImFontAtlas* atlas = [] {
      auto* a = new ImFontAtlas;
      return a;
    }();
    return *atlas;
  }
  static const FontSet& fonts() {
    static const FontSet* set = [] {
      auto* s = new FontSet(FontSet::load(atlas(), resources::embeddedResources(), {}));
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      atlas().GetTexDataAsAlpha8(&pixels, &w, &h);
      return s;
    }();
    return *set;
  }

 private:
  ImGuiContext* context_ = nullptr;
  std::unique_ptr<Kit> kit_;
};

inline ImVec2 centre(ImVec2 min, ImVec2 max) {
  return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
}

}  // namespace ombrix::ui::kit::test
