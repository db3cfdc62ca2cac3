// Steady frame time of a generated 1M-triangle model at 1280 x 800 through the viewer's
// renderer, against the anchor measured in the same run: the same mesh drawn by a minimal
// program of our own with one draw call, the same shader and the same 4-sample target, and
// nothing else (no scene walk, no grid, no per-frame buffers). The ratio is the renderer's
// overhead over drawing the mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "MillisecondReporter.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/FrameTarget.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/MeshProgram.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/ShaderProgram.h"
#include "engine/gl/Shaders.h"

using namespace ombrix::engine;
using namespace ombrix::engine::gl;

namespace {

constexpr int kWidth = 1280, kHeight = 800;

// A wavy square sheet of about 1M triangles.
Geometry sheet() {
  // Vertices along one edge, one more than the quads. The sheet has 708 x 708 = 501,264 vertices,
  // too many for 16-bit indices, so the indices are 32-bit.
  constexpr int kSide = 708;  // 707 x 707 quads x 2 = 999,698 triangles
  Geometry g;
  g.name = "sheet";
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) {
      // Maps 0..707 to -1..1: index 0 gives -1 and index 707 gives 1. Dividing by kSide instead
      // would stop the sheet short of its far edges.
      const float fx = x / float(kSide - 1) * 2 - 1, fz = z / float(kSide - 1) * 2 - 1;
      const float y = 0.1f * std::sin(fx * 12) * std::cos(fz * 9);
      g.positions.emplace_back(fx, y, fz);
      // The normal of a height field is (-dy/dx, 1, -dy/dz). The factors are the height 0.1 times
      // each frequency, 0.1 x 12 = 1.2 and 0.1 x 9 = 0.9, so they must change together with the
      // formula for y.
      g.normals.push_back(glm::normalize(glm::vec3(-1.2f * std::cos(fx * 12) * std::cos(fz * 9), 1,
                                                   0.9f * std::sin(fx * 12) * std::sin(fz * 9))));
      g.localBounds.extend(g.positions.back());
    }
  g.indexed = true;
  for (int z = 0; z + 1 < kSide; ++z)
    for (int x = 0; x + 1 < kSide; ++x) {
      // The quad's four corners in the row-by-row vertex order. The first quad has a = 0, b = 1, c
      // = 708, d = 709 and gives triangles 0, 708, 1 and 1, 708, 709, which share the diagonal
      // b-c.
      const std::uint32_t a = z * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
      g.indices.append({a, c, b, b, c, d});
    }
  return g;
}

// The scene, camera, lights and target that both benchmarks draw with, so that their times can be
// compared. The context is declared first and so destroyed last, after the target.
struct Setup {
  std::unique_ptr<EglHeadless> context;
  Model model;
  FrameTarget target;
  FrameView view;
  SceneLighting lighting;

  Setup() {
    auto ctx = EglHeadless::create();
    if (!ctx) throw std::runtime_error(ctx.error());
    context = std::move(*ctx);
    // Nodes refer to each other, and to geometries and materials, by index: parent and children
    // must agree, and the zeros below name the first entries pushed further down.
    model.nodes.resize(2);
    model.nodes[0].name = kRootName;
    model.nodes[0].children = {1};
    model.nodes[1].name = "sheet";
    model.nodes[1].kind = NodeKind::Mesh;
    model.nodes[1].parent = 0;
    model.nodes[1].geometry = 0;
    model.nodes[1].material = 0;
    model.meshes = {0, 1};
    model.geometries.push_back(sheet());
    model.materials.emplace_back();
    model.materials[0].doubleSided = true;
    (void)target.resize(kWidth, kHeight);
    const glm::vec3 eye(1.5f, 1.5f, 1.5f);
    view.cameraPosition = eye;
    view.view = glm::lookAtLH(eye, glm::vec3(0), glm::vec3(0, 1, 0));
    // The angle is 0.8 radians. Left-handed with depth from -1 to 1, to match lookAtLH above and
    // OpenGL's default clip range.
    view.projection = glm::perspectiveLH_NO(0.8f, float(kWidth) / kHeight, 0.01f, 1000.0f);
    lighting.hemi = {"hemiLight",           {0, 1, 0},          0.8f, {1, 1, 1},
                     {0.15f, 0.15f, 0.18f}, {0.3f, 0.3f, 0.35f}};
    lighting.directional = {{"dirLight", {-1, -2, 1}, 1, {1, 1, 1}, {1, 1, 1}, {5, 10, 5}},
                            {"fillLight", {1, 0.5f, -1}, 0.4f, {1, 1, 1}, {0.5f, 0.5f, 0.55f}, {}},
                            {"rimLight", {0, -0.5f, -1}, 0.3f, {1, 1, 1}, {0.6f, 0.6f, 0.7f}, {}}};
  }
};

// Built on the first call, then shared by both benchmarks. A failed construction throws out of the
// benchmark that asked for it.
Setup& setup() {
  static Setup s;
  return s;
}

// Filled by RatioReporter::record and read in Finalize; zero means that the benchmark has no
// result.
double oursMs = 0, anchorMs = 0;

}  // namespace

static void BM_Frame_Renderer(benchmark::State& state) {
  Setup& s = setup();
  auto renderer = SceneRenderer::create();
  if (!renderer) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  (*renderer)->setModel(&s.model);
  GridSettings grid;
  grid.visible = false;
  for (auto _ : state) {
    (*renderer)->render(s.target, s.view, s.lighting, grid, {});
    // Waits until the frame is really drawn; without it the loop would time little more than the
    // queuing of commands.
    glFinish();
  }
  (*renderer)->setModel(nullptr);
}
BENCHMARK(BM_Frame_Renderer)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

static void BM_Frame_MinimalDraw(benchmark::State& state) {
  Setup& s = setup();
  const Geometry& g = s.model.geometries[0];
  auto program = MeshProgram::build();
  if (!program) {
    state.SkipWithError(program.error().c_str());
    return;
  }
  GlVertexArray vao = GlVertexArray::create();
  glBindVertexArray(vao.id());
  GlBuffer positions = GlBuffer::create(), normals = GlBuffer::create(),
           indices = GlBuffer::create();
  glBindBuffer(GL_ARRAY_BUFFER, positions.id());
  // 12 bytes is one vec3 of three packed floats, which is also why the attribute's stride can be
  // 0.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.positions.size() * 12), g.positions.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, normals.id());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.normals.size() * 12), g.normals.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  // This binding is stored in the vertex array, so it has to be made while vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * 4), g.indices.data(),
               GL_STATIC_DRAW);
  const glm::mat4 model = s.model.worldMatrix(1);
  // A mat4 attribute takes four consecutive locations, one per column. No array is enabled on
  // them, so every vertex reads these constant values.
  for (int c = 0; c < 4; ++c) glVertexAttrib4fv(shaders::kModelMatrix + c, &model[c][0]);
  glVertexAttrib4f(shaders::kColor, 1, 1, 1, 1);

  // Has to come before the uniforms: setUniform is given a location but no program.
  program->use();
  const MeshUniforms& u = program->u;
  setUniform(u.viewProjection, s.view.projection * s.view.view);
  setUniform(u.cameraPosition, s.view.cameraPosition);
  setUniform(u.baseColorFactor, glm::vec4(1));
  setUniform(u.metallicFactor, 1.0f);
  setUniform(u.roughnessFactor, 1.0f);
  setUniform(u.hasNormals, true);
  setUniform(u.hemiDirection, s.lighting.hemi.direction);
  setUniform(u.hemiSky, s.lighting.hemi.diffuse * s.lighting.hemi.intensity);
  setUniform(u.hemiGround, s.lighting.hemi.groundColor * s.lighting.hemi.intensity);
  setUniform(u.hemiSpecular, s.lighting.hemi.specular * s.lighting.hemi.intensity);
  // This count and the loop's bound must both match the lights listed in Setup; the loop indexes
  // them unchecked.
  setUniform(u.lightCount, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& l = s.lighting.directional[i];
    setUniform(u.lightDirection[i], l.direction);
    setUniform(u.lightColor[i], l.diffuse * l.intensity);
    setUniform(u.lightSpecular[i], l.specular * l.intensity);
  }
  glEnable(GL_DEPTH_TEST);
  for (auto _ : state) {
    s.target.bindForDrawing();
    glClearColor(0.039f, 0.039f, 0.043f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, GLsizei(g.indices.size()), GL_UNSIGNED_INT, nullptr);
    // Inside the timed loop, so the anchor pays for resolving the samples too.
    s.target.resolve();
    glFinish();
  }
  glBindVertexArray(0);
}
BENCHMARK(BM_Frame_MinimalDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

class RatioReporter : public ombrix::bench::MillisecondReporter {
 public:
  void record(const std::string& name, double ms) override {
    // Matched by substring because the library appends settings such as the minimum time to the
    // name. Renaming a benchmark without changing this leaves its time at zero, and no ratio is
    // printed.
    if (name.find("Renderer") != std::string::npos) oursMs = ms;
    if (name.find("MinimalDraw") != std::string::npos) anchorMs = ms;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Both times are needed, so a run filtered to one benchmark prints no ratio. As an example, 12
    // ms against 10 ms prints 1.200.
    if (oursMs > 0 && anchorMs > 0)
      std::printf(
          "\nrenderer %.2f ms / frame, minimal draw %.2f ms / frame: ratio %.3f (target <= 1.3)\n",
          oursMs, anchorMs, oursMs / anchorMs);
  }
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
