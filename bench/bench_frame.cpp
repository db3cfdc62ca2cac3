// Steady frame of corpus models through the viewer at 1280 x 800 with its defaults (4 samples,
// grid, environment lighting, image stage), against the anchor measured in the same run: the
// same meshes at the same world matrices, seen by the same camera, drawn by a minimal program of
// our own with a position-only shader into the same 4-sample target, resolved the same way.
// That is the rasteriser's floor for this geometry; the ratio is what shading, materials and the
// viewer's passes cost over it.
//
// Between the two, the same frame with parts of the viewer's work taken away one at a time
// (`Parts/...`): every mesh in one flat colour through the same mesh program (no textures, no
// lighting: the material's shading taken out), then also without the ground grid. What each step
// saves is what that part costs per frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "MillisecondReporter.h"
#include "engine/animation/Deformation.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/FrameTarget.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "viewer/ViewerCore.h"

using namespace ombrix;
using namespace ombrix::engine;
using namespace ombrix::engine::gl;

namespace {

constexpr int kWidth = 1280, kHeight = 800;
const char* const kModels[] = {"DamagedHelmet.glb", "SheenChairScene.glb", "Fox.glb",
                               "Mannequiny.glb", "ChessBoardDraco.glb"};

constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(position, 1.0); }
)";
constexpr const char* kFragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.8, 0.8, 0.8, 1.0); }
)";

EglHeadless& context() {
  static std::unique_ptr<EglHeadless> ctx = [] {
    auto c = EglHeadless::create();
    if (!c) throw std::runtime_error(c.error());
    return std::move(*c);
  }();
  return *ctx;
}

InputFile corpusFile(const std::string& name) {
  InputFile f;
  f.name = name;
  f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name;
  return f;
}

// A viewer with the model loaded, framed as the load frames it.
std::unique_ptr<ViewerCore> viewerWith(const std::string& name) {
  context();
  auto core = std::make_unique<ViewerCore>();
  if (auto r = core->attachSurface(kWidth, kHeight); !r) throw std::runtime_error(r.error());
  core->loadModel(corpusFile(name));
  core->waitForIdle();
  if (!core->model()) throw std::runtime_error(name + " did not load");
  core->renderFrame(0);
  glFinish();
  return core;
}

std::map<std::string, double> viewerMs, floorMs, viewerCpu, floorCpu, flatCpu, flatNoGridCpu;
double emptyCpu = 0;

void BM_Viewer(benchmark::State& state, const std::string& name) {
  auto core = viewerWith(name);
  double now = 16;
  for (auto _ : state) {
    core->requestFrame();
    core->renderFrame(now += 16);
    glFinish();
  }
}

// The viewer's frame with its meshes shaded in one flat colour (and, with `grid` false, without
// the ground grid).
void BM_ViewerPart(benchmark::State& state, const std::string& name, bool grid) {
  auto core = viewerWith(name);
  gl::MeshAppearance flat;
  flat.kind = gl::MeshAppearance::Kind::Diagnostic;
  flat.channel = gl::DiagnosticChannel::Flat;
  flat.color = glm::vec3(0.8f);
  for (int n : core->meshes()) core->setMeshAppearance(n, flat);
  core->toggleGrid(grid);
  double now = 16;
  for (auto _ : state) {
    core->requestFrame();
    core->renderFrame(now += 16);
    glFinish();
  }
}

// The viewer's passes without a model (grid, environment behind nothing, image stage, resolve):
// the part of every frame above that does not depend on the model.
void BM_ViewerEmpty(benchmark::State& state) {
  context();
  ViewerCore core;
  if (auto r = core.attachSurface(kWidth, kHeight); !r) {
    state.SkipWithError(r.error().c_str());
    return;
  }
  double now = 0;
  for (auto _ : state) {
    core.requestFrame();
    core.renderFrame(now += 16);
    glFinish();
  }
}

void BM_PositionOnly(benchmark::State& state, const std::string& name) {
  auto core = viewerWith(name);
  const Model& model = *core->model();
  auto program = ShaderProgram::build("position only", kVertex, kFragment);
  if (!program) {
    state.SkipWithError(program.error().c_str());
    return;
  }
  // One vertex array per geometry: positions and indices only.
  struct Mesh {
    GlVertexArray vao;
    GlBuffer positions, indices;
    GLenum mode = GL_TRIANGLES;
    GLsizei count = 0;
    bool indexed = false;
  };
  std::vector<Mesh> meshes(model.geometries.size());
  for (std::size_t i = 0; i < model.geometries.size(); ++i) {
    const Geometry& g = model.geometries[i];
    Mesh& m = meshes[i];
    m.vao = GlVertexArray::create();
    glBindVertexArray(m.vao.id());
    m.positions = GlBuffer::create();
    glBindBuffer(GL_ARRAY_BUFFER, m.positions.id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.positions.size() * sizeof(glm::vec3)),
                 g.positions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    m.indexed = g.indexed;
    m.count = GLsizei(g.elementCount());
    m.mode = g.mode == PrimitiveMode::TriangleStrip ? GL_TRIANGLE_STRIP
             : g.mode == PrimitiveMode::TriangleFan ? GL_TRIANGLE_FAN
                                                    : GL_TRIANGLES;
    if (g.indexed) {
      m.indices = GlBuffer::create();
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.id());
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * 4), g.indices.data(),
                   GL_STATIC_DRAW);
    }
  }
  glBindVertexArray(0);
  std::vector<glm::mat4> world;
  computeWorldMatrices(model, world);
  const FrameView view = core->frameView();
  const glm::mat4 viewProjection = view.projection * view.view;
  FrameTarget target;
  if (auto r = target.resize(kWidth, kHeight); !r) {
    state.SkipWithError(r.error().c_str());
    return;
  }
  const GLint mvp = glGetUniformLocation(program->id(), "mvp");
  for (auto _ : state) {
    target.bindForDrawing();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.039f, 0.039f, 0.043f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    program->use();
    for (int n : core->meshes()) {
      const SceneNode& node = model.nodes[std::size_t(n)];
      if (node.geometry < 0 || std::size_t(node.geometry) >= meshes.size()) continue;
      const Mesh& m = meshes[std::size_t(node.geometry)];
      const glm::mat4 matrix = viewProjection * world[std::size_t(n)];
      glUniformMatrix4fv(mvp, 1, GL_FALSE, &matrix[0][0]);
      glBindVertexArray(m.vao.id());
      if (m.indexed)
        glDrawElements(m.mode, m.count, GL_UNSIGNED_INT, nullptr);
      else
        glDrawArrays(m.mode, 0, m.count);
    }
    glBindVertexArray(0);
    target.resolve();
    glFinish();
  }
}

class RatioReporter : public ombrix::bench::MillisecondReporter {
 public:
  void record(const std::string& name, double ms) override {
    const auto slash = name.find('/');
    if (slash == std::string::npos) return;
    const std::string model = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
    if (name.rfind("Parts/", 0) == 0) return;
    (name.rfind("Viewer", 0) == 0 ? viewerMs : floorMs)[model] = ms;
  }
  void recordCpu(const std::string& name, double ms) override {
    const auto slash = name.find('/');
    if (name.rfind("ViewerEmpty", 0) == 0) emptyCpu = ms;
    if (slash == std::string::npos) return;
    const std::string model = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
    if (name.rfind("Parts/", 0) == 0)
      (name.find("/flat_no_grid") != std::string::npos ? flatNoGridCpu : flatCpu)[model] = ms;
    else
      (name.rfind("Viewer", 0) == 0 ? viewerCpu : floorCpu)[model] = ms;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-22s %12s %16s %7s\n", "model", "viewer ms", "position-only ms", "ratio");
    for (const auto& [model, ms] : viewerMs) {
      const auto floor = floorMs.find(model);
      if (floor == floorMs.end() || floor->second <= 0) continue;
      std::printf("%-22s %12.2f %16.2f %7.2f\n", model.c_str(), ms, floor->second,
                  ms / floor->second);
    }
    std::printf("\nprocess CPU time per frame (all threads, the rasteriser's included):\n");
    for (const auto& [model, ms] : viewerCpu) {
      const auto floor = floorCpu.find(model);
      if (floor == floorCpu.end() || floor->second <= 0) continue;
      std::printf("%-22s %12.2f %16.2f %7.2f\n", model.c_str(), ms, floor->second,
                  ms / floor->second);
    }
    std::printf(
        "\nwhere the viewer's frame goes, process CPU ms (and x the position-only draw); the "
        "viewer without a model: %.1f ms\n",
        emptyCpu);
    std::printf("%-22s %14s %14s %14s %14s\n", "model", "viewer", "meshes flat", "flat, no grid",
                "position-only");
    for (const auto& [model, ms] : viewerCpu) {
      const auto floor = floorCpu.find(model), flat = flatCpu.find(model),
                 bare = flatNoGridCpu.find(model);
      if (floor == floorCpu.end() || flat == flatCpu.end() || bare == flatNoGridCpu.end() ||
          floor->second <= 0)
        continue;
      const double f = floor->second;
      std::printf("%-22s %8.1f %5.2f %8.1f %5.2f %8.1f %5.2f %8.1f %5.2f\n", model.c_str(), ms,
                  ms / f, flat->second, flat->second / f, bare->second, bare->second / f, f, 1.0);
    }
    std::printf("target: the viewer within 1.5 x the position-only draw\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("ViewerEmpty", BM_ViewerEmpty)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  for (const char* m : kModels) {
    for (const bool grid : {true, false})
      benchmark::RegisterBenchmark(
          (std::string("Parts/") + m + (grid ? "/flat" : "/flat_no_grid")).c_str(), BM_ViewerPart,
          m, grid)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2.0)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("Viewer/") + m).c_str(), BM_Viewer, m)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("PositionOnly/") + m).c_str(), BM_PositionOnly, m)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
