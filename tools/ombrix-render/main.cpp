// ombrix-render: the headless tool, built on the product's own importer, viewer and renderer.
//   ombrix-render MODEL.glb --info
//       prints the model info, fit and clips as one JSON object
//   ombrix-render MODEL.glb --out FILE.png [--size WxH|N] [--frames N] [--timings] [settings]
//       renders the model as the viewer shows it right after a load (EGL surfaceless: no display)
// Settings: --animation N --frame F (pose the model at frame F of clip N), --rest-pose (no clip
// plays: every node keeps the transform stored in the file, as other viewers show a model they
// are not asked to animate), --corrections
// FILE.json (time corrections applied at load), --camera N (the model's glTF camera), --view-mode
// MODE, --grid|--axes|--bounds|--skeleton|--culling on|off, --scene-lights on|off (the file's
// own lights in place of the preset's directional lights; off by default, as in the viewer),
// --environment dark|studio|outdoor, --preset dark|studio|outdoor|custom, --background #rrggbb,
// --transparent, --no-aa (one sample per pixel, for comparisons with other renderers),
// --skybox, --hdri dark|studio|outdoor|FILE.hdr, --hdri-rotation DEG, --exposure X,
// --contrast X, --tone-mapping none|aces|filmic|reinhard, --bloom X, --vignette X, --lights off
// (the directional lights dark, the environment lighting at full strength: the environment
// alone lights the model, with the file's own lights).
// Exit codes: 0 success, 1 the model cannot be loaded or the image not written, 2 usage error.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/FileReader.h"
#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "engine/ModelLoader.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/EnvironmentCache.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Log.h"
#include "state/OmbrixViewerStore.h"
#include "viewer/ClipPreparation.h"
#include "viewer/EngineAnimationGroup.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace {

using namespace ombrix;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{4} << 30;
constexpr int kMaxSize = 16384;

int usage(const std::string& why = {}) {
  if (!why.empty()) std::cerr << "ombrix-render: " << why << "\n";
  std::cerr << "usage: ombrix-render MODEL.glb --info\n"
               "       ombrix-render MODEL.glb --out FILE.png [--size WxH|N] [--frames N] "
               "[--timings] [--no-aa] [--no-program-cache] [--no-environment-cache]\n"
               "         [--animation N --frame F | --rest-pose] [--corrections FILE.json] "
               "[--camera N]\n"
               "         [--view-mode MODE]\n"
               "         [--grid|--axes|--bounds|--skeleton|--culling|--scene-lights on|off]\n"
               "         [--environment dark|studio|outdoor] [--preset NAME] "
               "[--background #rrggbb] [--transparent]\n"
               "         [--skybox] [--hdri NAME|FILE.hdr] [--hdri-rotation DEG] [--exposure X]\n"
               "         [--contrast X] [--tone-mapping MODE] [--bloom X] [--vignette X]"
               " [--lights on|off]\n";
  return 2;
}

Result<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  return engine::readWholeFile(path, path.string(), kMaxFileBytes);
}

// Any model file the viewer opens; a .gltf or .obj reads its other files from its folder.
Result<engine::LoadedModel> loadModel(const std::filesystem::path& path,
                                      std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                      const engine::ImportOptions& options = {}) {
  return engine::loadModelFile({path.filename().string(), path, std::move(bytes)}, kMaxFileBytes,
                               options);
}

nlohmann::ordered_json vec(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}

void printInfo(engine::Model scene, const std::string& fileName, std::uint64_t fileSize,
               const std::optional<TimeCorrectionTable>& corrections) {
  const auto summary = engine::summarizeModel(scene, fileName, fileSize);
  const auto fit = engine::fitModel(scene);
  nlohmann::ordered_json out;
  out["name"] = summary.name;
  out["path"] = summary.path;
  out["meshCount"] = summary.meshCount;
  out["animationCount"] = summary.animationCount;
  out["totalVertices"] = summary.totalVertices;
  out["totalTriangles"] = summary.totalTriangles;
  out["materialCount"] = summary.materialCount;
  out["textureCount"] = summary.textureCount;
  out["boneCount"] = summary.boneCount;
  out["fileSize"] = summary.fileSize;
  if (fit) {
    out["scaleFactor"] = fit->factor;
    out["bounds"] = {{"min", vec(fit->bounds.min)}, {"max", vec(fit->bounds.max)}};
  } else {
    out["scaleFactor"] = 1.0;
    out["bounds"] = nullptr;
  }
  // The clip records as a load makes them.
  std::vector<std::shared_ptr<AnimationGroup>> groups;
  for (std::size_t g = 0; g < scene.animationGroups.size(); ++g)
    groups.push_back(std::make_shared<EngineAnimationGroup>(scene, static_cast<int>(g)));
  const std::vector<AnimationClip> clips = prepareClips(groups, corrections);
  out["clips"] = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const AnimationClip& c = clips[i];
    const engine::AnimationGroup& group = scene.animationGroups[i];
    nlohmann::ordered_json clip{{"name", group.name},
                                {"from", group.from},
                                {"to", group.to},
                                {"totalFrames", c.totalFrames},
                                {"speedRatio", c.speedRatio},
                                {"actualStart", *c.actualStart},
                                {"actualEnd", *c.actualEnd}};
    if (c.correctedDuration) clip["correctedDuration"] = *c.correctedDuration;
    clip["timingCorrectionRatio"] = c.timingCorrectionRatio;
    out["clips"].push_back(std::move(clip));
  }
  // What the file says about itself, its nodes and its materials (only what it says).
  auto described = [&](int index) -> std::optional<nlohmann::ordered_json> {
    if (index < 0 || static_cast<std::size_t>(index) >= scene.metadata.size()) return std::nullopt;
    const engine::Metadata& m = scene.metadata[static_cast<std::size_t>(index)];
    if (m.empty()) return std::nullopt;
    nlohmann::ordered_json o;
    for (const auto& [key, value] :
         {std::pair{"title", &m.title}, std::pair{"creator", &m.creator},
          std::pair{"license", &m.license}, std::pair{"rights", &m.rights}})
      if (!value->empty()) o[key] = *value;
    return o;
  };
  nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
  if (auto asset = described(scene.assetMetadata)) metadata["asset"] = *asset;
  for (const engine::SceneNode& node : scene.nodes) {
    if (auto m = described(node.metadata)) {
      (*m)["node"] = node.gltfNode;
      (*m)["name"] = node.name;
      metadata["nodes"].push_back(std::move(*m));
    }
  }
  for (std::size_t i = 0; i < scene.materials.size(); ++i) {
    if (auto m = described(scene.materials[i].metadata)) {
      (*m)["material"] = i;
      (*m)["name"] = scene.materials[i].name;
      metadata["materials"].push_back(std::move(*m));
    }
  }
  if (!metadata.empty()) out["metadata"] = std::move(metadata);
  std::cout << out.dump(2) << "\n";
}

struct Options {
  std::string model;
  bool info = false;
  std::optional<std::string> out;
  int width = 1280, height = 800;
  int frames = 1;
  bool timings = false;
  bool antiAliasing = true;
  bool programCache = true;
  bool environmentCache = true;
  std::optional<int> clip;
  double frame = 0;
  bool restPose = false;
  bool lights = true;
  std::optional<TimeCorrectionTable> corrections;
  std::optional<std::string> correctionsFile;
  std::optional<int> camera;
  // Store settings, applied in order through the store's actions.
  std::vector<std::function<void(OmbrixViewerStore&)>> settings;
  std::optional<std::string> environment;
};

std::optional<bool> onOff(const std::string& v) {
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

std::optional<int> whole(const std::string& v, int min, int max) {
  try {
    std::size_t used = 0;
    const long n = std::stol(v, &used);
    if (used != v.size() || n < min || n > max) return std::nullopt;
    return static_cast<int>(n);
  } catch (...) {
    return std::nullopt;
  }
}

// Fills `o` from the arguments; a text saying what is wrong on a usage error.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
  using Toggle = void (OmbrixViewerStore::*)(std::optional<bool>);
  static const std::map<std::string, Toggle> kToggles = {
      {"--grid", &OmbrixViewerStore::toggleGrid},
      {"--axes", &OmbrixViewerStore::toggleAxes},
      {"--bounds", &OmbrixViewerStore::toggleBounds},
      {"--skeleton", &OmbrixViewerStore::toggleSkeleton},
      {"--culling", &OmbrixViewerStore::toggleBackfaceCulling},
      {"--scene-lights", &OmbrixViewerStore::toggleSceneLights},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--info") {
      o.info = true;
    } else if (a == "--timings") {
      o.timings = true;
    } else if (a == "--lights") {
      const auto v = value();
      const auto on = v ? onOff(*v) : std::nullopt;
      if (!on) return "--lights takes on or off";
      o.lights = *on;
    } else if (a == "--rest-pose") {
      o.restPose = true;
    } else if (a == "--no-aa") {
      o.antiAliasing = false;
    } else if (a == "--no-program-cache") {
      o.programCache = false;
    } else if (a == "--no-environment-cache") {
      o.environmentCache = false;
    } else if (a == "--transparent") {
      o.settings.push_back([](OmbrixViewerStore& s) { s.setBackgroundTransparent(true); });
    } else if (a == "--skybox") {
      o.settings.push_back([](OmbrixViewerStore& s) { s.toggleSkybox(true); });
    } else if (a == "--hdri" || a == "--tone-mapping") {
      auto v = value();
      if (!v) return a + " needs a value";
      if (a == "--hdri")
        o.settings.push_back([h = *v](OmbrixViewerStore& s) { s.setHDRI(h); });
      else
        o.settings.push_back([t = *v](OmbrixViewerStore& s) { s.setToneMapping(t); });
    } else if (a == "--exposure" || a == "--contrast" || a == "--bloom" || a == "--vignette" ||
               a == "--hdri-rotation") {
      auto v = value();
      double x = 0;
      try {
        x = v ? std::stod(*v) : 0;
      } catch (...) {
        v.reset();
      }
      if (!v) return a + " takes a number";
      o.settings.push_back([a, x](OmbrixViewerStore& s) {
        if (a == "--exposure") s.setExposure(x);
        if (a == "--contrast") s.setContrast(x);
        if (a == "--hdri-rotation") s.setHDRIRotation(x);
        if (a == "--bloom") {
          s.toggleBloom(true);
          s.setBloomIntensity(x);
        }
        if (a == "--vignette") {
          s.toggleVignette(true);
          s.setVignetteWeight(x);
        }
      });
    } else if (auto it = kToggles.find(a); it != kToggles.end()) {
      auto v = value();
      auto flag = v ? onOff(*v) : std::nullopt;
      if (!flag) return a + " takes on or off";
      o.settings.push_back([m = it->second, f = *flag](OmbrixViewerStore& s) { (s.*m)(f); });
    } else if (a == "--out" || a == "--size" || a == "--frames" || a == "--animation" ||
               a == "--frame" || a == "--camera" || a == "--view-mode" || a == "--environment" ||
               a == "--preset" || a == "--background" || a == "--corrections") {
      auto v = value();
      if (!v) return a + " needs a value";
      if (a == "--out") {
        o.out = *v;
      } else if (a == "--size") {
        // A single number is a square, as file-manager thumbnailers ask for one.
        const auto x = v->find('x');
        auto w = whole(x == std::string::npos ? *v : v->substr(0, x), 1, kMaxSize);
        auto h = x == std::string::npos ? w : whole(v->substr(x + 1), 1, kMaxSize);
        if (!w || !h) return "--size takes WIDTHxHEIGHT or SIZE, each 1 to 16384";
        o.width = *w;
        o.height = *h;
      } else if (a == "--frames") {
        auto n = whole(*v, 1, 100000);
        if (!n) return "--frames takes a number from 1";
        o.frames = *n;
      } else if (a == "--animation" || a == "--camera") {
        auto n = whole(*v, 0, 1 << 20);
        if (!n) return a + " takes a number from 0";
        (a == "--animation" ? o.clip : o.camera) = *n;
      } else if (a == "--frame") {
        try {
          o.frame = std::stod(*v);
        } catch (...) {
          return "--frame takes a frame number";
        }
      } else if (a == "--corrections") {
        o.correctionsFile = *v;
      } else if (a == "--environment") {
        o.environment = *v;
      } else if (a == "--view-mode") {
        o.settings.push_back([m = *v](OmbrixViewerStore& s) { s.setViewMode(m); });
      } else if (a == "--preset") {
        o.settings.push_back([p = *v](OmbrixViewerStore& s) { s.setPreset(p); });
      } else {
        o.settings.push_back([c = *v](OmbrixViewerStore& s) { s.setBackgroundColor(c); });
      }
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (o.model.empty()) {
      o.model = a;
    } else {
      return "one model at a time";
    }
  }
  if (o.model.empty()) return "no model";
  if (!o.info && !o.out) return "say --info or --out FILE.png";
  if (o.restPose && o.clip) return "--rest-pose and --animation exclude each other";
  return std::nullopt;
}

class Stopwatch {
 public:
  double total() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
  }
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_ = start_;
};

int render(const Options& o, std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  const std::filesystem::path path(o.model);
  Stopwatch clock;
  // The file is read and imported (images decoded, their mipmaps made) on a worker while this
  // thread starts OpenGL and builds the renderer's programs.
  struct Import {
    std::optional<Result<engine::LoadedModel>> model;
    double read = 0, parse = 0, decode = 0;
  };
  auto importing = std::async(std::launch::async, [&]() {
    Import out;
    Stopwatch watch;
    if (!bytes) {
      auto read = readFile(path);
      out.read = watch.lap();
      if (!read) {
        out.model.emplace(Error{read.error()});
        return out;
      }
      bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*read));
    }
    // Timing the image decoding apart costs a second pass over the JSON and geometry.
    if (o.timings) {
      engine::ImportOptions noImages;
      noImages.decodeImages = false;
      (void)loadModel(path, bytes, noImages);
      out.parse = watch.lap();
    }
    out.model.emplace(loadModel(path, bytes));
    (o.timings ? out.decode : out.parse) = watch.lap();
    return out;
  });

  auto context = engine::gl::EglHeadless::create();
  if (!context) {
    std::cerr << "ombrix-render: no OpenGL: " << context.error() << "\n";
    return 1;
  }
  OmbrixViewerStore store;
  ViewerCore core;
  core.setAntiAliasing(o.antiAliasing);
  if (auto r = core.attachSurface(o.width, o.height); !r) {
    std::cerr << "ombrix-render: " << r.error() << "\n";
    return 1;
  }
  SceneOverlayController overlays(store, core);
  for (const auto& apply : o.settings) apply(store);
  if (o.environment) core.setEnvironment(*o.environment);
  // The settings are in: the environment they end with is made while the import runs.
  core.prepareEnvironment();
  std::map<std::string, double> phases{{"start GL", clock.lap()}};
  Import imported = importing.get();
  phases["wait for import"] = clock.lap();
  phases["read"] = imported.read;
  phases["parse"] = imported.parse;
  phases["decode images"] = imported.decode;
  if (!*imported.model) {
    log::error("Error loading model: " + imported.model->error());
    return 1;
  }
  engine::LoadedModel& loaded = imported.model->value();
  // Without its clips the viewer starts none, and nothing overwrites the file's transforms.
  if (o.restPose) loaded.model.animationGroups.clear();
  core.loadImported(path.filename().string(), loaded.fileSize, std::move(loaded.model),
                    o.corrections);
  overlays.refresh();
  if (!o.lights) core.lightByEnvironmentOnly();
  phases["upload"] = clock.lap();
  if (core.meshes().empty() && !core.model()) return 1;

  if (o.clip) {
    if (static_cast<std::size_t>(*o.clip) >= core.animationGroups().size()) {
      std::cerr << "ombrix-render: the model has no animation " << *o.clip << "\n";
      return 1;
    }
    // Play, go to the frame and pause: the pose is the group's own.
    core.playAnimation(*o.clip, true);
    core.setAnimationFrame(*o.clip, o.frame);
    core.playAnimation(*o.clip, false);
  }
  if (o.camera && !core.useModelCamera(*o.camera)) {
    std::cerr << "ombrix-render: the model has no camera " << *o.camera << " on a node\n";
    return 1;
  }
  double now = 0;
  for (int f = 0; f < o.frames; ++f) {
    core.renderFrame(now);
    now += 1000.0 / 60;
  }
  auto png = core.takeScreenshot();  // reads the frame back: the GPU has finished
  phases["first frame"] = clock.lap();
  if (!png) return 1;
  std::ofstream file(*o.out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  if (!file) {
    std::cerr << "ombrix-render: cannot write " << *o.out << "\n";
    return 1;
  }
  if (o.timings) {
    // The first three run on the worker while OpenGL starts; "wait for import" is what they
    // added to the start.
    for (const char* phase :
         {"read", "parse", "decode images", "start GL", "wait for import", "upload", "first frame"})
      std::fprintf(stderr, "%-16s %9.2f ms\n", phase, phases[phase]);
    std::fprintf(stderr, "%-16s %9.2f ms\n", "total", clock.total());
  }
  return 0;
}

}  // namespace

// On a software rasteriser the driver's "GPU" memory (the 4-sample scene target alone is 48 MB
// at 1280 x 800) is process memory that it zero-fills on allocation, and on a virtual machine
// each 4 KiB page's first touch is an expensive fault. glibc asks the kernel for transparent huge
// pages for its large blocks when told so by a tunable, which it reads only as the process
// starts: the process starts itself again once with it set. If that fails, it carries on.
static void preferHugePages(char** argv) {
  constexpr const char* kTunable = "glibc.malloc.hugetlb=1";
  const char* current = std::getenv("GLIBC_TUNABLES");
  if (current && std::strstr(current, "glibc.malloc.hugetlb")) return;  // set already
  const std::string value =
      current && current[0] ? std::string(current) + ":" + kTunable : std::string(kTunable);
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
}

int main(int argc, char** argv) {
  preferHugePages(argv);
  Options o;
  if (auto problem = parse({argv + 1, argv + argc}, o)) return usage(*problem);

  if (o.correctionsFile) {
    auto text = readFile(*o.correctionsFile);
    if (!text) {
      std::cerr << text.error() << "\n";
      return 1;
    }
    auto table = parseTimeCorrections(std::string(text->begin(), text->end()));
    if (!table) {
      log::error("Failed to parse animation times JSON: " + table.error());
      return 1;
    }
    o.corrections = std::move(*table);
  }

  if (o.programCache) engine::gl::ProgramCache::setFolder(engine::gl::ProgramCache::userFolder());
  if (o.environmentCache)
    engine::gl::EnvironmentCache::setFolder(engine::gl::EnvironmentCache::userFolder());
  std::shared_ptr<const std::vector<std::uint8_t>> shared;
  if (o.info) {
    const std::filesystem::path path(o.model);
    auto bytes = readFile(path);
    if (!bytes) {
      std::cerr << bytes.error() << "\n";
      return 1;
    }
    shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    engine::ImportOptions options;
    options.makeMipmaps = false;
    auto imported = loadModel(path, shared, options);
    if (!imported) {
      log::error("Error loading model: " + imported.error());
      return 1;
    }
    printInfo(std::move(imported->model), path.filename().string(), imported->fileSize,
              o.corrections);
  }
  if (o.out) return render(o, shared);
  return 0;
}
