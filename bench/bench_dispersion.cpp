// Frame cost of KHR_materials_dispersion: a thick glass slab filling a 1280 x 800 view (4
// samples, environment lighting, an opaque floor behind it in the backdrop), drawn with
// dispersion 0 and with dispersion above 0, where red and blue each read the backdrop once more.
// The ratio is what the two extra reads cost per frame when every pixel pays them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <stdexcept>

#include "MillisecondReporter.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/FrameTarget.h"
#include "engine/gl/QuadModel.h"
#include "engine/gl/SceneRenderer.h"

using namespace ombrix::engine;
using namespace ombrix::engine::gl;
using rendertest::addQuad;

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct Setup {
  std::unique_ptr<EglHeadless> context;
  std::unique_ptr<SceneRenderer> renderer;
  Model model;
  FrameTarget target;
  FrameView view;
  SceneLighting lighting;

  Setup() {
    auto ctx = EglHeadless::create();
    if (!ctx) throw std::runtime_error(ctx.error());
    context = std::move(*ctx);
    auto r = SceneRenderer::create();
    if (!r) throw std::runtime_error(r.error());
    renderer = std::move(*r);
    renderer->useEnvironment(ProceduralEnvironment::Studio);
    model.nodes.push_back(SceneNode{.name = kRootName});
    model.meshes.push_back(0);
    Material floor;
    floor.baseColorFactor = {0.8f, 0.3f, 0.1f, 1};
    floor.metallicFactor = 0;
    addQuad(model, -1, 10, floor);
    Material glass;
    glass.metallicFactor = 0;
    glass.roughnessFactor = 0.1f;
    glass.transmission = Material::Transmission{.factor = 1};
    glass.volume = Material::Volume{
        .thicknessFactor = 0.5f, .attenuationDistance = 2, .attenuationColor = {0.9f, 0.95f, 1}};
    addQuad(model, 0, 10, glass);
    (void)target.resize(kWidth, kHeight);
    view.cameraPosition = {0, 3, 0.5f};
    view.view = glm::lookAtLH(view.cameraPosition, glm::vec3(0), glm::vec3(0, 0, 1));
    view.projection = glm::perspectiveLH_NO(0.8f, float(kWidth) / kHeight, 0.01f, 1000.0f);
    lighting.hemi.intensity = 1;
    lighting.directional = {{"dirLight", {-1, -2, 1}, 1, {1, 1, 1}, {1, 1, 1}, {5, 10, 5}}};
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

double plainMs = 0, dispersedMs = 0;

void frames(benchmark::State& state, float dispersion) {
  Setup& s = setup();
  s.model.materials[1].dispersion = dispersion;
  s.renderer->setModel(&s.model);
  GridSettings grid;
  grid.visible = false;
  // The first frame builds the program and the environment.
  s.renderer->render(s.target, s.view, s.lighting, grid, {});
  glFinish();
  for (auto _ : state) {
    s.renderer->render(s.target, s.view, s.lighting, grid, {});
    glFinish();
  }
  s.renderer->setModel(nullptr);
}

}  // namespace

static void BM_Glass_NoDispersion(benchmark::State& state) {
  frames(state, 0);
}
BENCHMARK(BM_Glass_NoDispersion)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

static void BM_Glass_Dispersion(benchmark::State& state) {
  frames(state, 1);  // 20 / Abbe number: a dense flint glass
}
BENCHMARK(BM_Glass_Dispersion)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

class RatioReporter : public ombrix::bench::MillisecondReporter {
 public:
  void record(const std::string& name, double ms) override {
    if (name.find("NoDispersion") != std::string::npos)
      plainMs = ms;
    else if (name.find("Dispersion") != std::string::npos)
      dispersedMs = ms;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (plainMs > 0 && dispersedMs > 0)
      std::printf("\nglass slab %.2f ms / frame, with dispersion %.2f ms / frame: ratio %.3f\n",
                  plainMs, dispersedMs, dispersedMs / plainMs);
  }
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
