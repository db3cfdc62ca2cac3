// ombrix-render: the headless tool, built on the product's own importer, viewer and renderer.
// It prints what models hold (--info, JSON), renders one model into a picture (--out) or many in
// one process (--out-dir, with the renderer and its caches started once), and is the file
// managers' thumbnailer (--thumbnail). The options, their values and the exit codes are the table
// in RenderOptions.cpp, which --help prints.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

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

#include "RenderOptions.h"
#include "engine/FileReader.h"
#include "engine/GltfImporter.h"
#include "engine/ImageDecoder.h"
#include "engine/ModelAnalysis.h"
#include "engine/ModelLoader.h"
#include "engine/ResourceResolver.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/EnvironmentCache.h"
#include "engine/gl/PngEncoder.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Log.h"
#include "state/OmbrixViewerStore.h"
#include "viewer/ClipPreparation.h"
#include "viewer/EngineAnimationGroup.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace {

using namespace ombrix;
using render::Options;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{4} << 30;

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

nlohmann::ordered_json infoJson(engine::Model scene, const std::string& fileName,
                                std::uint64_t fileSize,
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
  out["textureFormats"] = summary.textureFormats;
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
  return out;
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

struct Import {
  std::optional<Result<engine::LoadedModel>> model;
  double read = 0, parse = 0, decode = 0;
};

// Reads and imports one model (images decoded, their mipmaps made); runs on a worker. Whatever
// goes wrong, running out of memory included, comes back as a failed import.
Import importModel(const std::filesystem::path& path,
                   std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool timings) {
  Import out;
  try {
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
    if (timings) {
      engine::ImportOptions noImages;
      noImages.decodeImages = false;
      (void)loadModel(path, bytes, noImages);
      out.parse = watch.lap();
    }
    out.model.emplace(loadModel(path, bytes));
    (timings ? out.decode : out.parse) = watch.lap();
  } catch (const std::bad_alloc&) {
    out.model.emplace(Error{"not enough memory to load " + path.filename().string()});
  } catch (const std::exception& e) {
    out.model.emplace(Error{e.what()});
  }
  return out;
}

// A cache folder is used only where it can be written: a confined thumbnailer has no home and
// renders without the caches, quietly.
bool writableFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
}

// The renderer, started once for every model of a run.
struct Session {
  std::unique_ptr<engine::gl::EglHeadless> context;
  OmbrixViewerStore store;
  ViewerCore core;
  std::optional<SceneOverlayController> overlays;
};

Result<std::unique_ptr<Session>> startSession(const Options& o) {
  auto context = engine::gl::EglHeadless::create();
  if (!context) return Error{"no OpenGL: " + context.error()};
  auto session = std::make_unique<Session>();
  session->context = std::move(*context);
  ViewerCore& core = session->core;
  core.setAntiAliasing(o.antiAliasing);
  if (auto r = core.attachSurface(o.width, o.height); !r) return Error{r.error()};
  session->overlays.emplace(session->store, core);
  OmbrixViewerStore& store = session->store;
  if (o.thumbnail) {
    // A thumbnail is the model alone, as a picture's thumbnail is the picture.
    store.setBackgroundTransparent(true);
    store.toggleGrid(false);
    store.toggleAxes(false);
    store.toggleBounds(false);
    store.toggleSkeleton(false);
  }
  for (const auto& apply : o.settings) apply(store);
  if (o.environment) core.setEnvironment(*o.environment);
  // The settings are in: the environment they end with is made while the first import runs.
  core.prepareEnvironment();
  return session;
}

// Turns the camera, from where the load put it, so that the scene's bounds fill the picture: the
// distance at which every corner of the box lies inside the field of view, with a small margin.
void fitBoundsToView(ViewerCore& core, double aspect) {
  const engine::Model* model = core.model();
  const engine::OrbitCamera* current = core.camera();
  if (!model || !current) return;
  const engine::Aabb box = model->worldBounds(engine::kRootNode);
  if (box.empty()) return;
  const glm::dvec3 center(box.center());
  engine::OrbitCamera probe = *current;
  probe.target = center;
  probe.radius = 1;
  const glm::dvec3 right = probe.rightAxis(), up = probe.upAxis();
  const glm::dvec3 forward = glm::normalize(center - probe.position());
  constexpr double kMargin = 0.94;
  const double tanY = std::tan(current->fov / 2) * kMargin;
  const double tanX = tanY * aspect;
  double distance = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const glm::dvec3 p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                       corner & 4 ? box.max.z : box.min.z);
    const glm::dvec3 d = p - center;
    const double depth = glm::dot(d, forward);
    distance = std::max({distance, std::abs(glm::dot(d, right)) / tanX - depth,
                         std::abs(glm::dot(d, up)) / tanY - depth, depth + current->minZ});
  }
  if (!std::isfinite(distance) || distance <= 0) return;
  core.setCameraView(current->alpha, current->beta, distance, center);
}

// The box's corners are a loose fit for a model seen from a corner, and the pose a clip starts
// in may lie elsewhere than the file's nodes: the first picture shows where the model is drawn,
// and the camera moves so that what was drawn is centred and fills the frame.
enum class Refit { Kept, Moved, NothingDrawn };
Refit refitToPicture(ViewerCore& core, const std::vector<std::uint8_t>& png) {
  const engine::OrbitCamera* camera = core.camera();
  auto image = engine::decodeImage(png, {});
  if (!camera || !image || image->width == 0 || image->height == 0) return Refit::Kept;
  const int width = int(image->width), height = int(image->height);
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image->rgba[(std::size_t(y) * width + x) * 4 + 3] > 8) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return Refit::NothingDrawn;
  // Where the drawn part's centre lies, from -1 to 1, and the share of the frame it fills.
  const double cx = (x0 + x1 + 1) / double(width) - 1, cy = 1 - (y0 + y1 + 1) / double(height);
  const double fill = std::max((x1 - x0 + 1) / double(width), (y1 - y0 + 1) / double(height));
  if (fill >= 0.9 && std::abs(cx) < 0.02 && std::abs(cy) < 0.02) return Refit::Kept;
  const double tanY = std::tan(camera->fov / 2), tanX = tanY * width / height;
  const double distance = camera->radius;
  const glm::dvec3 target = camera->target + camera->rightAxis() * (cx * distance * tanX) +
                            camera->upAxis() * (cy * distance * tanY);
  core.setCameraView(camera->alpha, camera->beta, distance * std::max(fill, 0.05) / 0.94, target);
  return Refit::Moved;
}

Result<std::vector<std::uint8_t>> placeholderPng(int width, int height);

// Loads an imported model into the session, draws it as asked and returns the picture as PNG.
Result<std::vector<std::uint8_t>> renderModel(Session& session, const Options& o,
                                              const std::filesystem::path& path, Import& imported,
                                              const std::optional<TimeCorrectionTable>& corrections,
                                              std::map<std::string, double>& phases,
                                              Stopwatch& clock) {
  phases["read"] = imported.read;
  phases["parse"] = imported.parse;
  phases["decode images"] = imported.decode;
  if (!*imported.model) {
    if (!o.outDir) log::error("Error loading model: " + imported.model->error());
    return Error{imported.model->error()};
  }
  ViewerCore& core = session.core;
  engine::LoadedModel& loaded = imported.model->value();
  // Without its clips the viewer starts none, and nothing overwrites the file's transforms.
  if (o.restPose) loaded.model.animationGroups.clear();
  core.loadImported(path.filename().string(), loaded.fileSize, std::move(loaded.model),
                    corrections);
  session.overlays->refresh();
  if (!o.lights) core.lightByEnvironmentOnly();
  phases["upload"] = clock.lap();
  if (core.meshes().empty() && !core.model()) return Error{"nothing to draw"};

  if (o.clip) {
    if (static_cast<std::size_t>(*o.clip) >= core.animationGroups().size())
      return Error{"the model has no animation " + std::to_string(*o.clip)};
    // Play, go to the frame and pause: the pose is the group's own.
    core.playAnimation(*o.clip, true);
    core.setAnimationFrame(*o.clip, o.frame);
    core.playAnimation(*o.clip, false);
  }
  if (o.camera && !core.useModelCamera(*o.camera))
    return Error{"the model has no camera " + std::to_string(*o.camera) + " on a node"};
  if (o.thumbnail && !o.camera) fitBoundsToView(core, double(o.width) / o.height);
  double now = 0;
  for (int f = 0; f < o.frames; ++f) {
    core.renderFrame(now);
    now += 1000.0 / 60;
  }
  auto png = core.takeScreenshot();  // reads the frame back: the GPU has finished
  if (png && o.thumbnail && !o.camera) {
    switch (refitToPicture(core, *png)) {
      case Refit::Moved:
        core.renderFrame(now);
        png = core.takeScreenshot();
        break;
      case Refit::NothingDrawn:  // a file without visible geometry: the placeholder
        return placeholderPng(o.width, o.height);
      case Refit::Kept:
        break;
    }
  }
  phases["first frame"] = clock.lap();
  if (!png) return Error{"the frame could not be read back"};
  return std::move(*png);
}

Result<void> writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return Error{"cannot write " + path.string()};
  }
  return Result<void>::success();
}

bool endsWithNoCase(const std::string& text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), text.end() - ending.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// A .gltf whose buffers are files that are not beside it: a sandboxed thumbnailer is handed the
// .gltf alone, so such a file gets a placeholder rather than no thumbnail.
bool buffersMissing(const std::filesystem::path& path) {
  if (!endsWithNoCase(path.string(), ".gltf")) return false;
  auto bytes = readFile(path);
  if (!bytes) return false;
  const auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  const auto buffers = json.find("buffers");
  if (buffers == json.end() || !buffers->is_array()) return false;
  engine::FolderResolver folder(path.parent_path(), kMaxFileBytes);
  for (const auto& buffer : *buffers) {
    if (!buffer.is_object()) continue;
    const auto uri = buffer.find("uri");
    if (uri == buffer.end() || !uri->is_string()) continue;
    const std::string& text = uri->get_ref<const std::string&>();
    if (text.rfind("data:", 0) == 0) continue;
    const auto status = folder.read(text).status;
    if (status == engine::Resource::Status::Missing || status == engine::Resource::Status::Refused)
      return true;
  }
  return false;
}

// The placeholder: a grey cube seen from a corner, on a transparent background.
Result<std::vector<std::uint8_t>> placeholderPng(int width, int height) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 0);
  const double size = std::min(width, height) * 0.36;
  const double cx = width / 2.0, cy = height / 2.0;
  const double k = std::sqrt(3.0) / 2;
  // Hexagon corners: top, upper right, lower right, bottom, lower left, upper left; the centre.
  const double px[6] = {cx, cx + k * size, cx + k * size, cx, cx - k * size, cx - k * size};
  const double py[6] = {cy - size, cy - size / 2, cy + size / 2,
                        cy + size, cy + size / 2, cy - size / 2};
  struct Face {
    double x[4], y[4];
    std::uint8_t shade;
  };
  const Face faces[3] = {
      {{px[5], px[0], px[1], cx}, {py[5], py[0], py[1], cy}, 196},  // top
      {{px[5], cx, px[3], px[4]}, {py[5], cy, py[3], py[4]}, 150},  // left
      {{cx, px[1], px[2], px[3]}, {cy, py[1], py[2], py[3]}, 112},  // right
  };
  auto inside = [](const Face& f, double x, double y) {
    bool in = false;
    for (int i = 0, j = 3; i < 4; j = i++)
      if ((f.y[i] > y) != (f.y[j] > y) &&
          x < (f.x[j] - f.x[i]) * (y - f.y[i]) / (f.y[j] - f.y[i]) + f.x[i])
        in = !in;
    return in;
  };
  const int samples = std::size_t(width) * height <= 1024 * 1024 ? 4 : 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double shade = 0, cover = 0;
      for (int s = 0; s < samples * samples; ++s) {
        const double sx = x + (s % samples + 0.5) / samples, sy = y + (s / samples + 0.5) / samples;
        for (const Face& f : faces) {
          if (inside(f, sx, sy)) {
            shade += f.shade;
            cover += 1;
            break;
          }
        }
      }
      if (cover == 0) continue;
      std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(shade / cover);
      p[3] = static_cast<std::uint8_t>(255 * cover / (samples * samples));
    }
  }
  return engine::gl::encodePng(rgba, width, height);
}

void printTimings(std::map<std::string, double>& phases, const Stopwatch& clock) {
  // The first three run on a worker while OpenGL starts; "wait for import" is what they added.
  for (const char* phase :
       {"read", "parse", "decode images", "start GL", "wait for import", "upload", "first frame"})
    std::fprintf(stderr, "%-16s %9.2f ms\n", phase, phases[phase]);
  std::fprintf(stderr, "%-16s %9.2f ms\n", "total", clock.total());
}

// Where each model's picture goes: DIR/<name>.png, with "-2", "-3"... after a name that two
// models share.
std::vector<std::filesystem::path> outputPaths(const Options& o) {
  if (o.out) return {*o.out};
  std::vector<std::filesystem::path> out;
  std::set<std::string> taken;
  for (const std::string& model : o.models) {
    std::string stem = std::filesystem::path(model).stem().string();
    if (stem.empty() || stem == "." || stem == "..") stem = "model";
    std::string name = stem;
    for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n);
    taken.insert(name);
    out.push_back(std::filesystem::path(*o.outDir) / (name + ".png"));
  }
  return out;
}

// Progress on standard error: a line per file, and a bar under them when it is a terminal.
class Progress {
 public:
  Progress(std::size_t total, bool enabled)
      : total_(total), enabled_(enabled), bar_(enabled && ::isatty(STDERR_FILENO)) {}
  void report(std::size_t index, const std::string& line) {
    if (!enabled_) return;
    const int width = int(std::to_string(total_).size());
    // File names are the user's: a control character in one must not drive the terminal.
    std::string shown = line;
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (bar_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "[%*zu/%zu] %s\n", width, index + 1, total_, shown.c_str());
    if (bar_) {
      constexpr int kCells = 30;
      const int done = int(kCells * (index + 1) / total_);
      std::fprintf(stderr, "[%s%s] %zu/%zu", std::string(done, '#').c_str(),
                   std::string(kCells - done, '-').c_str(), index + 1, total_);
    }
    std::fflush(stderr);
  }
  void finish() {
    if (bar_) std::fputs("\r\033[K", stderr);
  }

 private:
  std::size_t total_;
  bool enabled_, bar_;
};

int renderAll(const Options& o, const std::optional<TimeCorrectionTable>& corrections,
              std::shared_ptr<const std::vector<std::uint8_t>> firstBytes) {
  const bool batch = o.outDir.has_value();
  if (batch) {
    std::error_code ec;
    std::filesystem::create_directories(*o.outDir, ec);
    if (!std::filesystem::is_directory(*o.outDir, ec)) {
      std::cerr << "ombrix-render: cannot make the folder " << *o.outDir << "\n";
      return 1;
    }
  }
  const std::vector<std::filesystem::path> outputs = outputPaths(o);
  const std::size_t count = o.models.size();
  Stopwatch clock, runClock;
  // Models are read and imported (images decoded, mipmaps made) on workers, up to --jobs of
  // them ahead, while this thread starts OpenGL and draws the ones already imported.
  std::deque<std::future<Import>> imports;
  std::size_t started = 0;
  auto startImports = [&](std::size_t upTo) {
    for (; started < count && started < upTo; ++started) {
      auto bytes = started == 0 ? firstBytes : nullptr;
      imports.push_back(std::async(
          std::launch::async, [path = std::filesystem::path(o.models[started]), bytes,
                               timings = o.timings] { return importModel(path, bytes, timings); }));
    }
  };
  startImports(std::size_t(batch ? o.jobs : 1));
  auto session = startSession(o);
  if (!session) {
    std::cerr << "ombrix-render: " << session.error() << "\n";
    return 1;
  }
  const double startGl = clock.lap();
  Progress progress(count, batch);
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < count; ++i) {
    Stopwatch fileClock;
    Import imported = imports.front().get();
    imports.pop_front();
    startImports(i + 1 + std::size_t(batch ? o.jobs : 1));
    std::map<std::string, double> phases{{"start GL", i == 0 ? startGl : 0},
                                         {"wait for import", clock.lap()}};
    const std::filesystem::path model(o.models[i]);
    Result<std::vector<std::uint8_t>> png =
        renderModel(**session, o, model, imported, corrections, phases, clock);
    if (!png && o.thumbnail && buffersMissing(model)) png = placeholderPng(o.width, o.height);
    Result<void> written = png ? writeFile(outputs[i], *png) : Result<void>(Error{png.error()});
    if (written) {
      char took[32];
      std::snprintf(took, sizeof took, " (%.0f ms)", fileClock.total());
      progress.report(i, model.filename().string() + " -> " + outputs[i].string() + took);
      if (o.timings) printTimings(phases, clock);
    } else {
      failed.push_back(model.filename().string());
      progress.report(i, model.filename().string() + ": failed: " + written.error());
      if (!batch && png) std::cerr << "ombrix-render: " << written.error() << "\n";
      if (!batch && !png && imported.model && *imported.model)
        std::cerr << "ombrix-render: " << png.error() << "\n";
    }
  }
  progress.finish();
  if (batch) {
    std::fprintf(stderr, "ombrix-render: %zu of %zu rendered in %.1f s", count - failed.size(),
                 count, runClock.total() / 1000);
    if (!failed.empty()) {
      std::fprintf(stderr, ", %zu failed:", failed.size());
      for (std::size_t i = 0; i < failed.size() && i < 10; ++i)
        std::fprintf(stderr, " %s", failed[i].c_str());
      if (failed.size() > 10) std::fputs(" ...", stderr);
    }
    std::fputs("\n", stderr);
  }
  return failed.empty() ? 0 : 1;
}

// --info: one JSON object for one model, an array for several (a failed file is an object with
// its error). Returns the exit code; the first model's bytes are kept for its rendering.
int printInfo(const Options& o, const std::optional<TimeCorrectionTable>& corrections,
              std::shared_ptr<const std::vector<std::uint8_t>>& firstBytes) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  bool anyFailed = false;
  for (std::size_t i = 0; i < o.models.size(); ++i) {
    const std::filesystem::path path(o.models[i]);
    auto bytes = readFile(path);
    Result<engine::LoadedModel> imported = Error{bytes ? std::string() : bytes.error()};
    std::shared_ptr<const std::vector<std::uint8_t>> shared;
    if (bytes) {
      shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
      engine::ImportOptions options;
      options.makeMipmaps = false;
      imported = loadModel(path, shared, options);
      if (!imported) log::error("Error loading model: " + imported.error());
    } else {
      std::cerr << bytes.error() << "\n";
    }
    if (i == 0) firstBytes = shared;
    if (!imported) {
      anyFailed = true;
      if (o.models.size() == 1) return 1;
      all.push_back({{"name", path.filename().string()}, {"error", imported.error()}});
      continue;
    }
    all.push_back(infoJson(std::move(imported->model), path.filename().string(), imported->fileSize,
                           corrections));
  }
  std::cout << (o.models.size() == 1 ? all[0] : all).dump(2) << "\n";
  return anyFailed ? 1 : 0;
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
  const render::Request request = render::readCommandLine({argv + 1, argv + argc});
  if (request.exitNow) {
    std::fputs(request.out.c_str(), stdout);
    std::fputs(request.err.c_str(), stderr);
    return *request.exitNow;
  }
  const Options& o = request.options;
  // A batch's standard error is its progress report.
  if (o.outDir || o.thumbnail) log::setStandardErrorLevel(LogLevel::Warning);

  std::optional<TimeCorrectionTable> corrections;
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
    corrections = std::move(*table);
  }

  // A thumbnailer keeps to the caches it can write (none where it runs confined).
  const bool thumbnail = o.thumbnail;
  const auto programs = engine::gl::ProgramCache::userFolder();
  const auto environments = engine::gl::EnvironmentCache::userFolder();
  if (o.programCache && (!thumbnail || writableFolder(programs)))
    engine::gl::ProgramCache::setFolder(programs);
  if (o.environmentCache && (!thumbnail || writableFolder(environments)))
    engine::gl::EnvironmentCache::setFolder(environments);

  std::shared_ptr<const std::vector<std::uint8_t>> firstBytes;
  int code = 0;
  if (o.info) {
    code = printInfo(o, corrections, firstBytes);
    if (code != 0 && o.models.size() == 1) return code;
  }
  if (o.out || o.outDir) code = std::max(code, renderAll(o, corrections, firstBytes));
  return code;
}
