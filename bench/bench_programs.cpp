// Building the renderer's GL programs: compiled from source every time (before), against loaded
// from the program cache (ProgramCache, a folder of driver binaries) once it is filled. Mesa keeps
// a shader cache of its own (MESA_SHADER_CACHE_DISABLE=true turns it off for this process); the
// figures say what our cache adds over it. Process CPU time and wall clock, median of the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gl/EglHeadless.h"
#include "engine/gl/ShaderProgram.h"
#include "engine/gl/Shaders.h"

using namespace ombrix::engine::gl;

namespace {

double now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Cost {
  double wall, cpu;
};

// Every program the renderer builds when a view starts (the outline's is of the same size).
Cost buildAll() {
  const double w = now(CLOCK_MONOTONIC), c = now(CLOCK_PROCESS_CPUTIME_ID);
  const std::pair<std::string, std::string> programs[] = {
      {shaders::meshVertex(), shaders::meshFragment()},
      {shaders::gridVertex(), shaders::gridFragment()},
      {shaders::flatVertex(), shaders::flatFragment()},
      {shaders::presentVertex(), shaders::presentFragment()},
      {shaders::presentVertex(), shaders::blurFragment()},
      {shaders::presentVertex(), shaders::postFragment()},
      {shaders::presentVertex(), shaders::bloomFragment()},
      {shaders::presentVertex(), shaders::environmentFragment()},
      {shaders::presentVertex(), shaders::skyboxFragment()},
  };
  int n = 0;
  for (const auto& [vs, fs] : programs) {
    auto p = ShaderProgram::build("bench " + std::to_string(n++), vs, fs);
    if (!p) std::fprintf(stderr, "%s\n", p.error().c_str());
  }
  glFinish();
  return {now(CLOCK_MONOTONIC) - w, now(CLOCK_PROCESS_CPUTIME_ID) - c};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  auto context = EglHeadless::create();
  if (!context) {
    std::fprintf(stderr, "no OpenGL: %s\n", context.error().c_str());
    return 1;
  }
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  std::printf("%s, %d program binary format(s)%s\n",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), formats,
              std::getenv("MESA_SHADER_CACHE_DISABLE") ? ", Mesa's shader cache off" : "");
  const auto folder = std::filesystem::temp_directory_path() / "ombrix-bench-programs";
  std::filesystem::remove_all(folder);
  (void)buildAll();  // warms the driver's own caches
  std::vector<double> compiledW, compiledC, loadedW, loadedC;
  for (int r = 0; r < 7; ++r) {
    ProgramCache::setFolder({});
    const Cost compiled = buildAll();
    ProgramCache::setFolder(folder);
    (void)buildAll();  // fills the cache on the first run
    const Cost loaded = buildAll();
    compiledW.push_back(compiled.wall);
    compiledC.push_back(compiled.cpu);
    loadedW.push_back(loaded.wall);
    loadedC.push_back(loaded.cpu);
  }
  const auto counts = ProgramCache::counts();
  std::printf(
      "9 programs, ms (wall / CPU), median of 7: compiled %.1f / %.1f, from the cache "
      "%.1f / %.1f; CPU ratio %.2f (%d loaded, %d refused)\n",
      median(compiledW), median(compiledC), median(loadedW), median(loadedC),
      median(loadedC) / std::max(median(compiledC), 1e-3), counts.loaded, counts.refused);
  std::filesystem::remove_all(folder);
  return 0;
}
