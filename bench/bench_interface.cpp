// Frame time of the main window's interface at 1280 x 800 with a model loaded (title bar, menu
// bar, both side panels) while the 3D frame is reused, as the window draws whenever only the
// interface changed (hover, a tooltip, a panel). The anchor, measured in the same run, is the
// frame the window draws when the picture changed: the same interface over a newly rendered 3D
// frame of the same model. The ratio is what a frame on demand costs against a full one.
//
// Beside them, the rasteriser's floor for any interface frame of this size: clearing the
// window-sized target alone (`Clear`), and clearing it and covering it once with a blended
// textured quad, the least a frame that paints every pixel can cost (`Blit`). The interface
// frame's pixels are counted too (the area of every triangle it submits, against the window's),
// so its time can be read as layers of such a blit. And the same interface drawn only inside one
// small rectangle (`InterfaceRect`): what redrawing only what changed would cost.
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "MillisecondReporter.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "imgui/FrameCopy.h"
#include "platform/Clock.h"
#include "platform/fakes/FakeWindows.h"
#include "resources/ResourceTable.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "ui/frame/AppRoot.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Kit.h"
#include "viewer/ViewerCore.h"

using namespace ombrix;

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct Setup {
  std::unique_ptr<engine::gl::EglHeadless> context;
  ViewerCore core;
  OmbrixViewerStore store;
  ui::CommandTable commands;
  std::vector<std::string> journal;
  FakeWindowControl window{"main", journal};
  ImGuiContext* imgui = nullptr;
  std::unique_ptr<ui::kit::FontSet> fonts;
  SteadyClock clock;
  std::unique_ptr<ui::kit::Kit> kit;
  std::unique_ptr<ui::frame::AppRoot> root;
  imgui::FrameCopy frameCopy;
  GLuint colour = 0, framebuffer = 0;
  double nowMs = 0;

  Setup() {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) throw std::runtime_error(ctx.error());
    context = std::move(*ctx);

    // The viewport's share of the window at the default layout: 1280 less two 300 px panels,
    // 800 less the title and menu bars.
    if (auto r = core.attachSurface(kWidth - 600, kHeight - 66); !r)
      throw std::runtime_error(r.error());
    const std::filesystem::path fox =
        std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / "Fox.glb";
    core.loadModel({.name = "Fox.glb", .path = fox, .bytes = {}, .mediaType = {}});
    core.waitForIdle();
    core.renderFrame(0);
    ModelInfo info;
    info.name = "Fox";
    info.path = fox.string();
    store.setModelInfo(info);

    imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60;
    ui::kit::applyTheme(ImGui::GetStyle(), 1);
    fonts = std::make_unique<ui::kit::FontSet>(
        ui::kit::FontSet::load(*io.Fonts, resources::embeddedResources(), {.scale = 1}));
    kit = std::make_unique<ui::kit::Kit>(*fonts, clock);
    if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
      throw std::runtime_error("the ImGui OpenGL backend did not start");

    ui::frame::AppRootParts parts;
    // As the window draws it: copied where the frame is opaque and at whole pixels.
    parts.viewport = [this](const ui::frame::Rect& r, bool) {
      const auto frame = core.frameTexture();
      const ImVec2 min(r.x, r.y);
      if (frameCopy.add(ImGui::GetWindowDrawList(),
                        {core.frameReadFramebuffer(), frame.id, frame.width, frame.height,
                         core.frameOpaque()},
                        min))
        root->coverOpaque(min, ImVec2(r.x + static_cast<float>(frame.width),
                                      r.y + static_cast<float>(frame.height)));
    };
    std::vector<ui::frame::Menu> menus = {
        {"File", {}}, {"View", {}}, {"Animation", {}}, {"Tools", {}}, {"Help", {}}};
    root = std::make_unique<ui::frame::AppRoot>(store, window, commands, std::move(menus),
                                                std::move(parts));

    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    interfaceFrame();  // the font texture and the backend's objects
  }

  // One interface frame into the window-sized target, as MainWindow::frame draws it; or only
  // its pixels inside `damage` (min x, min y, max x, max y).
  void interfaceFrame(std::optional<ImVec4> damage = std::nullopt) {
    ImGui::SetCurrentContext(imgui);
    ImGui_ImplOpenGL3_NewFrame();
    kit->beginFrame();
    ImGui::NewFrame();
    root->draw(ImGui::GetIO().DisplaySize);
    kit->endFrame();
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    if (damage) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<int>(damage->x), static_cast<int>(kHeight - damage->w),
                static_cast<int>(damage->z - damage->x), static_cast<int>(damage->w - damage->y));
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (damage) {
      // Every command clipped to the rectangle: only its pixels are drawn.
      ImDrawData* data = ImGui::GetDrawData();
      for (int l = 0; l < data->CmdListsCount; ++l)
        for (ImDrawCmd& c : data->CmdLists[l]->CmdBuffer)
          c.ClipRect = ImVec4(std::max(c.ClipRect.x, damage->x), std::max(c.ClipRect.y, damage->y),
                              std::min(c.ClipRect.z, damage->z), std::min(c.ClipRect.w, damage->w));
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

double interfaceMs = 0, fullMs = 0, blitMs = 0, clearMs = 0, rectMs = 0;
double interfaceCpu = 0, fullCpu = 0, blitCpu = 0, rectCpu = 0;

// The area of triangle abc inside the clip rectangle (its polygon clipped edge by edge).
double clippedArea(ImVec2 a, ImVec2 b, ImVec2 c, const ImVec4& clip) {
  std::vector<ImVec2> poly = {a, b, c}, next;
  const auto cut = [&](auto inside, auto cross) {
    next.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const ImVec2 p = poly[i], q = poly[(i + 1) % poly.size()];
      if (inside(p)) next.push_back(p);
      if (inside(p) != inside(q)) next.push_back(cross(p, q));
    }
    poly.swap(next);
  };
  const auto atX = [](ImVec2 p, ImVec2 q, float x) {
    return ImVec2(x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x));
  };
  const auto atY = [](ImVec2 p, ImVec2 q, float y) {
    return ImVec2(p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y);
  };
  cut([&](ImVec2 p) { return p.x >= clip.x; },
      [&](ImVec2 p, ImVec2 q) { return atX(p, q, clip.x); });
  cut([&](ImVec2 p) { return p.x <= clip.z; },
      [&](ImVec2 p, ImVec2 q) { return atX(p, q, clip.z); });
  cut([&](ImVec2 p) { return p.y >= clip.y; },
      [&](ImVec2 p, ImVec2 q) { return atY(p, q, clip.y); });
  cut([&](ImVec2 p) { return p.y <= clip.w; },
      [&](ImVec2 p, ImVec2 q) { return atY(p, q, clip.w); });
  double twice = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const ImVec2 p = poly[i], q = poly[(i + 1) % poly.size()];
    twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return std::abs(twice) / 2;
}

// The pixels the last interface frame's triangles cover inside their clip rectangles, overlaps
// counted once per triangle; the frame's copy (where it is opaque) counted as its rectangle.
double coveredPixels() {
  double area = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  const auto frame = setup().core.frameTexture();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      const auto vertex = [&](unsigned i) {
        return list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])].pos;
      };
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3)
        area += clippedArea(vertex(i), vertex(i + 1), vertex(i + 2), cmd.ClipRect);
    }
  }
  if (setup().core.frameOpaque()) area += static_cast<double>(frame.width) * frame.height;
  return area;
}
double interfacePixels = 0;

constexpr const char* kBlitVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* kBlitFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main() { colour = texture(image, uv); }
)";

}  // namespace

static void BM_Frame_InterfaceOnly(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    s.interfaceFrame();
    glFinish();
  }
  interfacePixels = coveredPixels();
}
BENCHMARK(BM_Frame_InterfaceOnly)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

static void BM_Frame_With3D(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    s.nowMs += 16;
    s.core.renderFrame(s.nowMs);
    s.interfaceFrame();
    glFinish();
  }
}
BENCHMARK(BM_Frame_With3D)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The interface redrawn only inside one 200 x 40 rectangle of the right panel (a row's hover):
// what a frame would cost if only the changed rectangle were drawn again and the rest kept.
static void BM_Frame_InterfaceRect(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    s.interfaceFrame(ImVec4(kWidth - 250, 300, kWidth - 50, 340));
    glFinish();
  }
}
BENCHMARK(BM_Frame_InterfaceRect)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

static void BM_Floor_Clear(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
  }
}
BENCHMARK(BM_Floor_Clear)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One full-window textured quad, blended as the interface's backend blends: the least a frame
// that shows the 3D frame under an interface can cost.
static void BM_Floor_Blit(benchmark::State& state) {
  Setup& s = setup();
  auto program = engine::gl::ShaderProgram::build("blit", kBlitVertex, kBlitFragment);
  if (!program) {
    state.SkipWithError(program.error().c_str());
    return;
  }
  auto vao = engine::gl::GlVertexArray::create();
  const auto frame = s.core.frameTexture();
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program->use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame.id);
    glUniform1i(program->location("image"), 0);
    glBindVertexArray(vao.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glFinish();
  }
}
BENCHMARK(BM_Floor_Blit)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

class RatioReporter : public ombrix::bench::MillisecondReporter {
 public:
  void record(const std::string& name, double ms) override {
    if (name.find("InterfaceOnly") != std::string::npos) interfaceMs = ms;
    if (name.find("InterfaceRect") != std::string::npos) rectMs = ms;
    if (name.find("With3D") != std::string::npos) fullMs = ms;
    if (name.find("Floor_Blit") != std::string::npos) blitMs = ms;
    if (name.find("Floor_Clear") != std::string::npos) clearMs = ms;
  }
  void recordCpu(const std::string& name, double ms) override {
    if (name.find("InterfaceOnly") != std::string::npos) interfaceCpu = ms;
    if (name.find("InterfaceRect") != std::string::npos) rectCpu = ms;
    if (name.find("With3D") != std::string::npos) fullCpu = ms;
    if (name.find("Floor_Blit") != std::string::npos) blitCpu = ms;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (interfaceMs > 0 && fullMs > 0)
      std::printf(
          "\ninterface only %.2f ms / frame, with a new 3D frame %.2f ms / frame: ratio %.3f\n",
          interfaceMs, fullMs, interfaceMs / fullMs);
    if (interfaceMs > 0 && blitMs > 0 && clearMs > 0)
      std::printf(
          "floor: clear %.2f ms, clear and one full-window textured quad %.2f ms; the interface "
          "is %.1f x that blit\n"
          "the interface frame's triangles cover %.2f x the window's %d pixels\n",
          clearMs, blitMs, interfaceMs / blitMs, interfacePixels / (kWidth * kHeight),
          kWidth * kHeight);
    if (interfaceCpu > 0 && fullCpu > 0 && blitCpu > 0)
      std::printf(
          "process CPU time (all threads, the rasteriser's included): interface only %.2f ms, "
          "with a new 3D frame %.2f ms (ratio %.3f), the blit %.2f ms (the interface is %.1f x "
          "the blit)\n",
          interfaceCpu, fullCpu, interfaceCpu / fullCpu, blitCpu, interfaceCpu / blitCpu);
    if (rectMs > 0)
      std::printf(
          "the interface redrawn inside one 200 x 40 rectangle: %.2f ms wall, %.2f ms CPU (%.1f %% "
          "of the whole interface frame's CPU)\n",
          rectMs, rectCpu, interfaceCpu > 0 ? 100 * rectCpu / interfaceCpu : 0.0);
    std::printf("target: the interface alone under 4 ms\n");
  }
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
