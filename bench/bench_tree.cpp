// The scene tree of a model with 10,000 nodes (100 groups of 99 meshes): building the outline
// once per load, making the shown rows when the expanded set changes, and one interface frame
// of the tree, collapsed, fully expanded and while scrolling through it. Two anchors run in the
// same process: an empty interface frame and a flat list of 10,000 plain text rows drawn the
// same way (only the rows in view). The table at the end gives each case against both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "MillisecondReporter.h"
#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "ui/inspector/SceneTree.h"
#include "ui/kit/KitHarness.h"
#include "ui/kit/Panel.h"
#include "ui/kit/Widgets.h"
#include "viewer/SceneOutline.h"

using namespace ombrix;

namespace {

constexpr int kGroups = 100, kPerGroup = 99;

// A GLB whose JSON holds the hierarchy: every leaf draws the same small quad.
std::vector<std::uint8_t> generatedNodes(int groups) {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  std::string nodes, roots;
  int next = groups;
  for (int g = 0; g < groups; ++g) {
    std::string children;
    for (int c = 0; c < kPerGroup; ++c) children += (c ? "," : "") + std::to_string(next++);
    nodes += (g ? "," : "") + std::string(R"({"name":"group )") + std::to_string(g) +
             R"(","children":[)" + children + "]}";
    roots += (g ? "," : "") + std::to_string(g);
  }
  for (int n = groups; n < next; ++n)
    nodes += R"(,{"name":"part )" + std::to_string(n) + R"(","mesh":0,"translation":[)" +
             std::to_string(n % 100) + "," + std::to_string(n / 100) + ",0]}";
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":60}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"nodes":[)" +
      nodes + R"(],"scenes":[{"nodes":[)" + roots + "]}]}";
  return test::makeGlb(json, bin.bytes());
}

// The model of `groups` groups, imported once (never inside a timed loop).
const engine::Model& model(int groups = kGroups) {
  static std::map<int, engine::Model> made;
  auto it = made.find(groups);
  if (it == made.end()) {
    auto imported = engine::importGlb(generatedNodes(groups));
    if (!imported) throw std::runtime_error(imported.error());
    it = made.emplace(groups, std::move(*imported)).first;
  }
  return it->second;
}

// The inspector's column: 300 px wide, the height of an 800 px window's panel.
struct Bench {
  Bench() { ImGui::GetIO().DisplaySize = ImVec2(300, 700); }
  void frame(const std::function<void()>& draw) {
    harness.frame([&] {
      ui::kit::beginTabContent("tabs", "tree");
      draw();
      ui::kit::endTabContent();
    });
    harness.clock.advance(16);
  }
  ui::kit::test::KitHarness harness;
};

struct TreeBench : Bench {
  TreeBench() {
    ModelInfo info;
    info.name = "Ten thousand";
    info.meshCount = kGroups * kPerGroup;
    store.setModelInfo(info);
  }
  // The tree keeps its own copy of the links: they are complete before it is made.
  ui::inspector::InspectorLinks makeLinks() {
    ui::inspector::InspectorLinks l;
    l.outline = [this] { return outline; };
    l.hiddenRows = [](std::vector<std::string>) {};
    return l;
  }
  OmbrixViewerStore store;
  std::shared_ptr<const SceneOutline> outline =
      std::make_shared<const SceneOutline>(SceneOutline::build(model()));
  ui::inspector::SceneTree tree{store, makeLinks()};
};

void BM_Anchor_EmptyFrame(benchmark::State& state) {
  Bench b;
  for (auto _ : state) b.frame([] {});
}
BENCHMARK(BM_Anchor_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_Anchor_FlatList(benchmark::State& state) {
  Bench b;
  std::vector<std::string> names;
  for (int i = 0; i < kGroups * (kPerGroup + 1); ++i) names.push_back("part " + std::to_string(i));
  int scroll = 0;
  for (auto _ : state)
    b.frame([&] {
      ImGui::SetScrollY(static_cast<float>(scroll++ % 200) * 24);
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(names.size()), 24);
      while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
          ImGui::TextUnformatted(names[static_cast<std::size_t>(i)].c_str());
    });
}
BENCHMARK(BM_Anchor_FlatList)->Unit(benchmark::kMicrosecond);

// At several sizes (groups of 99 meshes), so that the time per node shows whether the build
// grows faster than the model.
void BM_Tree_BuildOutline(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const engine::Model& m = model(groups);
  for (auto _ : state) benchmark::DoNotOptimize(SceneOutline::build(m));
  state.counters["us/node"] = benchmark::Counter(
      static_cast<double>(m.nodes.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Tree_BuildOutline)
    ->Arg(25)
    ->Arg(kGroups)
    ->Arg(4 * kGroups)
    ->Unit(benchmark::kMicrosecond);

// The import of the same model, for scale: what a load costs before the outline is built.
void BM_Tree_ImportModel(benchmark::State& state) {
  const std::vector<std::uint8_t> glb = generatedNodes(kGroups);
  for (auto _ : state) benchmark::DoNotOptimize(engine::importGlb(glb));
}
BENCHMARK(BM_Tree_ImportModel)->Unit(benchmark::kMicrosecond);

// Making the shown rows after Expand and Collapse: the walk of the whole hierarchy.
void BM_Tree_ExpandAllRows(benchmark::State& state) {
  TreeBench b;
  for (auto _ : state) {
    b.tree.expandAll();
    benchmark::DoNotOptimize(b.tree.shownRows().size());
    b.tree.collapseAll();
    benchmark::DoNotOptimize(b.tree.shownRows().size());
  }
}
BENCHMARK(BM_Tree_ExpandAllRows)->Unit(benchmark::kMicrosecond);

void BM_Tree_FrameCollapsed(benchmark::State& state) {
  TreeBench b;
  for (auto _ : state) b.frame([&] { b.tree.draw(); });
}
BENCHMARK(BM_Tree_FrameCollapsed)->Unit(benchmark::kMicrosecond);

void BM_Tree_FrameExpanded(benchmark::State& state) {
  TreeBench b;
  b.frame([&] { b.tree.draw(); });
  b.tree.expandAll();
  int scroll = 0;
  for (auto _ : state)
    b.frame([&] {
      // Scrolling through the whole list, a screenful at a time.
      ImGui::SetScrollY(static_cast<float>((scroll++ * 25) % 10000) * 24);
      b.tree.draw();
    });
  state.counters["rows"] = static_cast<double>(b.tree.shownRows().size());
}
BENCHMARK(BM_Tree_FrameExpanded)->Unit(benchmark::kMicrosecond);

// Prints each case against the two anchors measured in this run.
class AnchorReporter : public ombrix::bench::MillisecondReporter {
 public:
  void record(const std::string& name, double ms) override { us_[name] = ms * 1000; }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double empty = us_["BM_Anchor_EmptyFrame"], flat = us_["BM_Anchor_FlatList"];
    std::printf("\n%-28s %10s %14s %12s\n", "case", "us", "x empty frame", "x flat list");
    for (const auto& [name, us] : us_)
      std::printf("%-28s %10.1f %14.2f %12.2f\n", name.c_str(), us, empty > 0 ? us / empty : 0,
                  flat > 0 ? us / flat : 0);
  }

 private:
  std::map<std::string, double> us_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  AnchorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
