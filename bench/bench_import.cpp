// Import speed: reading a file's bytes, our import of those bytes (images not decoded), and
// tinygltf's LoadBinaryFromMemory on the same bytes (images skipped), on a generated
// geometry-heavy file and on the corpus. Prints the ratios measured in the same run.
#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "GeneratedModel.h"
#include "engine/GltfImporter.h"
#include "platform/Log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<std::filesystem::path> generated;
std::vector<std::filesystem::path> corpus;
// tinygltf does not decode Draco data, so the corpus is also measured without those files.
std::vector<std::filesystem::path> corpusWithoutDraco;

bool usesDraco(const std::filesystem::path& path) {
  const Bytes bytes = readFile(path);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.find("KHR_draco_mesh_compression") != std::string_view::npos;
}

std::uint64_t totalBytes(const std::vector<std::filesystem::path>& files) {
  std::uint64_t sum = 0;
  for (const auto& f : files) sum += std::filesystem::file_size(f);
  return sum;
}

void readBytes(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  for (auto _ : state) {
    for (const auto& f : *files) {
      Bytes bytes = readFile(f);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*files)));
}

void ourImport(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  std::vector<Bytes> inputs;
  for (const auto& f : *files) inputs.push_back(readFile(f));
  ombrix::engine::ImportOptions options;
  options.decodeImages = false;
  ombrix::LogCapture quiet;
  for (auto _ : state) {
    for (const Bytes& bytes : inputs) {
      auto model = ombrix::engine::importGlb(bytes, options);
      if (!model.ok()) state.SkipWithError(model.error().c_str());
      benchmark::DoNotOptimize(model);
    }
    quiet.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*files)));
}

bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

void tinygltfImport(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  std::vector<Bytes> inputs;
  for (const auto& f : *files) inputs.push_back(readFile(f));
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(skipImage, nullptr);
  for (auto _ : state) {
    for (const Bytes& bytes : inputs) {
      tinygltf::Model model;
      std::string error, warning;
      loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(),
                                  static_cast<unsigned>(bytes.size()));
      benchmark::DoNotOptimize(model);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*files)));
}

// Prints as usual and keeps each benchmark's mean time for the ratios.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Into the build tree, beside this program.
  const std::filesystem::path file =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_import_generated.glb";
  const auto stats = ombrix::bench::writeGeneratedModel(file);
  std::printf("generated %s: %.1f MB, %llu meshes, %llu vertices, %llu triangles\n", file.c_str(),
              static_cast<double>(stats.bytes) / 1e6, static_cast<unsigned long long>(stats.meshes),
              static_cast<unsigned long long>(stats.vertices),
              static_cast<unsigned long long>(stats.triangles));
  generated = {file};
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(OMBRIX_CORPUS_DIR) / "models"))
    if (entry.path().extension() == ".glb") corpus.push_back(entry.path());
  std::sort(corpus.begin(), corpus.end());
  for (const auto& f : corpus)
    if (!usesDraco(f)) corpusWithoutDraco.push_back(f);

  for (auto [name, files] : {std::pair{"generated", &generated}, std::pair{"corpus", &corpus},
                             std::pair{"corpus_no_draco", &corpusWithoutDraco}}) {
    benchmark::RegisterBenchmark((std::string("read_bytes/") + name).c_str(), readBytes, files)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ombrix_import/") + name).c_str(), ourImport, files)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("tinygltf_import/") + name).c_str(), tinygltfImport,
                                 files)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::printf("\nratios (same run; target: import <= 1.5 x read, tinygltf >= 3 x import)\n");
  for (const char* name : {"generated", "corpus", "corpus_no_draco"}) {
    const std::string suffix = std::string("/") + name;
    auto time = [&](const char* bench) {
      auto it = collector.times.find(bench + suffix + "/");
      if (it == collector.times.end()) it = collector.times.find(bench + suffix);
      return it == collector.times.end() ? 0.0 : it->second;
    };
    const double read = time("read_bytes"), ours = time("ombrix_import"),
                 tiny = time("tinygltf_import");
    if (read > 0 && ours > 0 && tiny > 0) {
      std::printf("  %-15s import / read = %.2f   tinygltf / import = %.2f\n", name, ours / read,
                  tiny / ours);
    }
  }
  return 0;
}
