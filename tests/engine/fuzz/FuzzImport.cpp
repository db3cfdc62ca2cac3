// libFuzzer entry: any bytes through every model reader (GLB, the GLB's JSON as a .gltf over a
// fake file system, OBJ, STL) and the model analysis. A crash, a leak, undefined behaviour, a
// timeout or an allocation beyond the limits is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "engine/ModelLoader.h"
#include "engine/ResourceResolver.h"
#include "platform/Log.h"

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Most mutations that insert or erase bytes inside the JSON break the container's lengths, and
// the file stops at the first check. This rebuilds the container around the mutated JSON (up to
// the BIN chunk's type tag) and BIN data, so those mutations reach the parser and the scene.
std::vector<std::uint8_t> withRepairedContainer(std::span<const std::uint8_t> in) {
  if (in.size() < 20 || std::memcmp(in.data(), "glTF", 4) != 0) return {};
  const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
  const std::size_t tag = text.find(std::string_view("BIN\0", 4), 20);
  const std::size_t jsonEnd = tag == std::string_view::npos ? in.size() : tag - 4;
  if (jsonEnd < 20) return {};
  std::vector<std::uint8_t> json(in.begin() + 20,
                                 in.begin() + static_cast<std::ptrdiff_t>(jsonEnd));
  while (json.size() % 4) json.push_back(' ');
  std::vector<std::uint8_t> bin;
  if (tag != std::string_view::npos)
    bin.assign(in.begin() + static_cast<std::ptrdiff_t>(tag + 4), in.end());
  while (bin.size() % 4) bin.push_back(0);
  std::vector<std::uint8_t> out;
  put(out, 0x46546C67);
  put(out, 2);
  put(out, static_cast<std::uint32_t>(20 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
  put(out, static_cast<std::uint32_t>(json.size()));
  put(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  if (!bin.empty()) {
    put(out, static_cast<std::uint32_t>(bin.size()));
    put(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

// A .gltf's folder: every URI the folder rules accept names the input's BIN data, except names
// ending in ".missing", which do not exist.
class FakeFiles : public ombrix::engine::ResourceResolver {
 public:
  explicit FakeFiles(std::span<const std::uint8_t> bin) : bin_(bin) {}
  ombrix::engine::Resource read(std::string_view uri) override {
    using ombrix::engine::Resource;
    const auto rel = ombrix::engine::relativePathOf(uri);
    if (!rel.error.empty()) return {Resource::Status::Refused, {}, rel.error};
    if (rel.path.ends_with(".missing")) return {Resource::Status::Missing, {}, rel.path};
    return {Resource::Status::Read, {bin_.begin(), bin_.end()}, {}};
  }

 private:
  std::span<const std::uint8_t> bin_;
};

ombrix::engine::ImportOptions fuzzOptions() {
  ombrix::engine::ImportOptions options;
  options.imageThreads = 1;
  options.maxGeometryBytes = 64u << 20;
  options.imageLimits.maxDimension = 4096;
  options.imageLimits.maxBytes = 64u << 20;
  return options;
}

void analyse(ombrix::Result<ombrix::engine::Model>& model, std::size_t size) {
  if (model.ok()) {
    (void)ombrix::engine::summarizeModel(*model, "fuzz.glb", size);
    (void)ombrix::engine::fitModel(*model);
  }
}

void importAndAnalyse(std::span<const std::uint8_t> bytes) {
  const auto options = fuzzOptions();
  auto model = ombrix::engine::importGlb(bytes, options);
  analyse(model, bytes.size());
}

// The JSON chunk of a GLB as a .gltf whose external files hold the BIN chunk.
void importAsGltf(std::span<const std::uint8_t> glb) {
  if (glb.size() < 20 || std::memcmp(glb.data(), "glTF", 4) != 0) return;
  std::uint32_t jsonLength = 0;
  std::memcpy(&jsonLength, glb.data() + 12, 4);
  if (jsonLength > glb.size() - 20) return;
  const std::string_view json(reinterpret_cast<const char*>(glb.data()) + 20, jsonLength);
  std::span<const std::uint8_t> bin;
  if (glb.size() >= 28 + std::size_t{jsonLength}) bin = glb.subspan(28 + jsonLength);
  FakeFiles files(bin);
  auto options = fuzzOptions();
  options.resources = &files;
  auto model = ombrix::engine::importGltfJson(json, options);
  analyse(model, glb.size());
}

void importOtherFormats(std::span<const std::uint8_t> bytes) {
  const auto options = fuzzOptions();
  auto stl = ombrix::engine::importStl(bytes, "fuzz", options);
  analyse(stl, bytes.size());
  ombrix::engine::MemoryResolver files;  // the library and texture a fixture might name
  files.files["m.mtl"] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  auto objOptions = options;
  objOptions.resources = &files;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto obj = ombrix::engine::importObj(text, "fuzz", objOptions);
  analyse(obj, bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ombrix::LogCapture quiet;  // keeps the lines of one input only
  const std::span<const std::uint8_t> bytes(data, size);
  importAndAnalyse(bytes);
  importOtherFormats(bytes);
  const std::vector<std::uint8_t> repaired = withRepairedContainer(bytes);
  if (!repaired.empty()) {
    importAndAnalyse(repaired);
    importAsGltf(repaired);
  }
  return 0;
}
