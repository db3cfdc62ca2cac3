// Per-frame cost of animation on the CPU: sampling every channel of the playing group, the
// world matrices of all nodes, the joint matrices of every skin and the morph weights of every
// mesh, which is what a frame does before it draws. The anchor is the frame itself: 16.7 ms at
// 60 Hz; the table at the end gives each case's time per frame and its share of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MillisecondReporter.h"
#include "engine/GltfImporter.h"
#include "engine/animation/AnimationGroupPlayer.h"
#include "engine/animation/Deformation.h"

using namespace ombrix::engine;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

Model loadCorpus(const std::string& name) {
  std::ifstream in(std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ImportOptions options;
  options.decodeImages = false;
  auto model = importGlb(bytes, options);
  if (!model) throw std::runtime_error(name + ": " + model.error());
  return std::move(*model);
}

// A character heavier than any in the corpus: a chain of 1000 joints, each turning, and a mesh
// with 64 morph targets whose weights are all animated.
Model generatedCharacter() {
  constexpr int kJoints = 1000, kTargets = 64, kKeys = 60;
  Model m;
  m.nodes.resize(2 + kJoints);
  m.nodes[0].name = kRootName;
  m.nodes[0].children = {1, 2};
  m.meshes = {0, 1};
  SceneNode& mesh = m.nodes[1];
  mesh.name = "body";
  mesh.kind = NodeKind::Mesh;
  mesh.parent = 0;
  mesh.geometry = 0;
  mesh.skin = 0;
  Skin skin;
  for (int j = 0; j < kJoints; ++j) {
    SceneNode& n = m.nodes[static_cast<std::size_t>(2 + j)];
    n.name = "joint" + std::to_string(j);
    n.parent = j == 0 ? 0 : 1 + j;
    if (j + 1 < kJoints) n.children = {3 + j};
    n.transform.translation = {0, 0.01f, 0};
    skin.joints.push_back(2 + j);
    skin.inverseBindMatrices.emplace_back(1.0f);
  }
  m.skins.push_back(skin);
  Geometry g;
  g.positions.assign(4096, glm::vec3(0));
  g.joints0.assign(4096, glm::u16vec4(0, 1, 2, 3));
  g.weights0.assign(4096, glm::vec4(0.25f));
  g.morphTargets.resize(kTargets);
  g.morphWeights.assign(kTargets, 0.0f);
  m.geometries.push_back(std::move(g));

  AnimationGroup group;
  group.name = "Generated|Dance";
  group.to = (kKeys - 1) * 2.0f;
  for (int j = 0; j < kJoints; ++j) {
    TargetedAnimation a;
    a.node = 2 + j;
    a.path = AnimationPath::Rotation;
    a.components = 4;
    for (int k = 0; k < kKeys; ++k) {
      a.frames.push_back(k * 2.0f);
      const glm::quat q = glm::angleAxis(0.01f * k, glm::vec3(0, 0, 1));
      a.values.insert(a.values.end(), {q.x, q.y, q.z, q.w});
    }
    group.animations.push_back(std::move(a));
  }
  TargetedAnimation weights;
  weights.node = 1;
  weights.path = AnimationPath::Weights;
  weights.components = kTargets;
  for (int k = 0; k < kKeys; ++k) {
    weights.frames.push_back(k * 2.0f);
    for (int t = 0; t < kTargets; ++t) weights.values.push_back(((k + t) % 10) / 10.0f);
  }
  group.animations.push_back(std::move(weights));
  m.animationGroups.push_back(std::move(group));
  return m;
}

void animateFrames(benchmark::State& state, Model model) {
  std::vector<AnimationGroupPlayer> players;
  for (std::size_t g = 0; g < model.animationGroups.size(); ++g)
    players.emplace_back(model, static_cast<int>(g));
  if (!players.empty()) players.front().play(true);
  std::vector<glm::mat4> world, joints;
  float checksum = 0;
  for (auto _ : state) {
    for (auto& p : players) p.advance(kFrameMs);
    computeWorldMatrices(model, world);
    for (const Skin& skin : model.skins) computeJointMatrices(world, skin, joints);
    for (int n : model.meshes) {
      const auto& w = morphWeightsOf(model, n);
      if (!w.empty()) checksum += w.front();
    }
    benchmark::DoNotOptimize(world.data());
    benchmark::DoNotOptimize(checksum);
  }
}

}  // namespace

static void BM_Animation_Corpus(benchmark::State& state, const char* name) {
  animateFrames(state, loadCorpus(name));
}
BENCHMARK_CAPTURE(BM_Animation_Corpus, Fox, "Fox.glb")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animation_Corpus, Mannequiny, "Mannequiny.glb")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animation_Corpus, RiggedFigure, "RiggedFigure.glb")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animation_Corpus, MorphStressTest, "MorphStressTest.glb")
    ->Unit(benchmark::kMicrosecond);

static void BM_Animation_Generated(benchmark::State& state) {
  animateFrames(state, generatedCharacter());
}
BENCHMARK(BM_Animation_Generated)->Unit(benchmark::kMicrosecond);

// Prints, after Google Benchmark's own table, each case's time per frame and its share of the
// 16.7 ms anchor.
class AnchorReporter : public ombrix::bench::MillisecondReporter {
 public:
  void record(const std::string& name, double ms) override { rows_.emplace_back(name, ms); }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %12s %14s\n", "case", "ms / frame", "x 16.7 ms");
    for (const auto& [name, ms] : rows_)
      std::printf("%-40s %12.4f %14.5f\n", name.c_str(), ms, ms / kFrameMs);
  }

 private:
  std::vector<std::pair<std::string, double>> rows_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  AnchorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
