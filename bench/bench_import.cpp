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

// Allocates the whole buffer from the file's size and fills it with one read, so the timing has no
// regrowth in it. A missing file throws from file_size.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// main fills these lists before the benchmarks run. The registered benchmarks hold pointers to
// them, so they must outlive the run, which is why they are globals.
std::vector<std::filesystem::path> generated;
std::vector<std::filesystem::path> corpus;
// tinygltf does not decode Draco data, so the corpus is also measured without those files.
std::vector<std::filesystem::path> corpusWithoutDraco;

// Searches the raw file for the extension's name, which a GLB carries as plain text in its JSON
// chunk. The view is given its length, so zero bytes in the binary part do not end the search.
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

// The baseline for the (read + import) / read ratio: the same readFile as in readAndImport, with
// nothing done to the bytes.
void readBytes(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  for (auto _ : state) {
    for (const auto& f : *files) {
      Bytes bytes = readFile(f);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*files)));
}

// `referring`: the loader's way, the bytes given with their owner so geometry refers to them;
// otherwise every array is copied out of the bytes (the way before).
void importWith(benchmark::State& state, const std::vector<std::filesystem::path>* files,
                bool referring) {
  // Files are read before the timed loop, so this measures the import alone. The buffers are
  // shared pointers because the referring case hands their ownership to the importer.
  std::vector<std::shared_ptr<const Bytes>> inputs;
  for (const auto& f : *files) inputs.push_back(std::make_shared<const Bytes>(readFile(f)));
  ombrix::LogCapture quiet;
  for (auto _ : state) {
    for (const auto& bytes : inputs) {
      ombrix::engine::ImportOptions options;
      // Keeps the comparison even: the tinygltf case skips its images too.
      options.decodeImages = false;
      if (referring) options.bytesOwner = bytes;
      auto model = ombrix::engine::importGlb(*bytes, options);
      // A run marked with an error is left out by Collector, so main then finds no time for it and
      // prints no ratios for that file set.
      if (!model.ok()) state.SkipWithError(model.error().c_str());
      // The model goes out of scope at the end of each pass, so the time includes freeing it, as
      // it does in the tinygltf case.
      benchmark::DoNotOptimize(model);
    }
    quiet.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*files)));
}

// The `ombrix_import` case, the divisor of both the tinygltf and the copying ratio.
void ourImport(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  importWith(state, files, true);
}

void ourImportCopying(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  importWith(state, files, false);
}

// The whole load of the bytes: reading the file, then importing it with geometry referring to
// the bytes read (what the viewer's loader does).
void readAndImport(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  ombrix::LogCapture quiet;
  for (auto _ : state) {
    for (const auto& f : *files) {
      // A fresh buffer for each file, read inside the timed loop. The importer gets the owner as
      // well as the bytes, as in the referring case of importWith.
      auto bytes = std::make_shared<const Bytes>(readFile(f));
      ombrix::engine::ImportOptions options;
      options.decodeImages = false;
      options.bytesOwner = bytes;
      auto model = ombrix::engine::importGlb(*bytes, options);
      if (!model.ok()) state.SkipWithError(model.error().c_str());
      benchmark::DoNotOptimize(model);
    }
    quiet.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*files)));
}

// Returning true reports the image as loaded, so tinygltf carries on with the rest of the file
// without decoding anything.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

void tinygltfImport(benchmark::State& state, const std::vector<std::filesystem::path>* files) {
  std::vector<Bytes> inputs;
  for (const auto& f : *files) inputs.push_back(readFile(f));
  // The loader is made once, outside the timing, while the model is new for each file, as in
  // importWith.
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
      // Aggregate rows, such as the mean over repetitions, are skipped along with failed runs.
      // With repetitions, the last one overwrites those before it.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        // The whole registered name is the function name here and the arguments are empty, so the
        // key ends in a slash: "read_bytes/generated/". The lookup in main relies on this.
        times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        cpu[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
      }
    }
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpu;  // steadier than wall-clock time on a shared machine
};

}  // namespace

// The order matters: the generated file and the corpus lists must be ready before the benchmarks
// run, and the ratios need the times the collector gathered. The generated file's path comes from
// the program's own location through /proc, so it is the same from whatever directory the program
// is started.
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
  // Directory order is unspecified; sorting makes each run go through the files in the same order.
  std::sort(corpus.begin(), corpus.end());
  for (const auto& f : corpus)
    if (!usesDraco(f)) corpusWithoutDraco.push_back(f);

  // The names here must match those in the ratio loop at the end, which builds its lookup keys
  // from them. The benchmarks get pointers to the lists, not copies.
  for (auto [name, files] : {std::pair{"generated", &generated}, std::pair{"corpus", &corpus},
                             std::pair{"corpus_no_draco", &corpusWithoutDraco}}) {
    benchmark::RegisterBenchmark((std::string("read_bytes/") + name).c_str(), readBytes, files)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ombrix_import/") + name).c_str(), ourImport, files)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ombrix_import_copying/") + name).c_str(),
                                 ourImportCopying, files)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("read_and_import/") + name).c_str(), readAndImport,
                                 files)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("tinygltf_import/") + name).c_str(), tinygltfImport,
                                 files)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::printf(
      "\nratios (same run; targets: read + import <= 1.2 x read, tinygltf >= 3 x import)\n"
      "wall clock, then CPU time of the benchmark thread\n");
  for (const char* name : {"generated", "corpus", "corpus_no_draco"}) {
    const std::string suffix = std::string("/") + name;
    for (const auto* times : {&collector.times, &collector.cpu}) {
      // Tries the key with the trailing slash first, then without it. A benchmark that was
      // filtered out or failed gives 0.
      auto time = [&](const char* bench) {
        auto it = times->find(bench + suffix + "/");
        if (it == times->end()) it = times->find(bench + suffix);
        return it == times->end() ? 0.0 : it->second;
      };
      const double read = time("read_bytes"), ours = time("ombrix_import"),
                   copying = time("ombrix_import_copying"), whole = time("read_and_import"),
                   tiny = time("tinygltf_import");
      // One missing time drops the whole row, which also avoids dividing by zero. Running with a
      // filter for `ombrix_import` alone therefore prints no ratios.
      if (read > 0 && ours > 0 && tiny > 0 && copying > 0 && whole > 0) {
        // The units cancel because the cases are all registered in milliseconds. Reading in 100 ms
        // and reading plus importing in 115 ms gives 1.15, within the 1.2 target; tinygltf at 90
        // ms against an import of 30 ms gives 3.
        std::printf(
            "  %-15s %-4s (read + import) / read = %.2f   tinygltf / import = %.2f   "
            "copying / referring = %.2f\n",
            name, times == &collector.times ? "wall" : "cpu", whole / read, tiny / ours,
            copying / ours);
      }
    }
  }
  // The targets are printed for the reader and not enforced: the ratios do not change the exit
  // code.
  return 0;
}
