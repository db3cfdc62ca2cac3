// ombrix-render: the headless tool. `ombrix-render MODEL.glb --info` imports the model with the
// product's importer and prints its model info, fit and clips as one JSON object.
// Exit codes: 0 success, 1 the model cannot be loaded, 2 usage error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "platform/Log.h"

namespace {

constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{4} << 30;

int usage() {
  std::cerr << "usage: ombrix-render MODEL.glb --info\n";
  return 2;
}

ombrix::Result<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  using R = ombrix::Result<std::vector<std::uint8_t>>;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return R::failure("Cannot read " + path.string() + ": " + ec.message());
  if (size > kMaxFileBytes)
    return R::failure("Cannot read " + path.string() + ": file is too large");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return R::failure("Cannot read " + path.string());
  }
  return bytes;
}

nlohmann::ordered_json vec(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string model;
  bool info = false;
  for (const std::string& a : args) {
    if (a == "--info")
      info = true;
    else if (!a.empty() && a[0] == '-')
      return usage();
    else if (model.empty())
      model = a;
    else
      return usage();
  }
  if (model.empty() || !info) return usage();

  const std::filesystem::path path(model);
  auto bytes = readFile(path);
  if (!bytes) {
    std::cerr << bytes.error() << "\n";
    return 1;
  }
  auto imported = ombrix::engine::importGlb(*bytes);
  if (!imported) {
    ombrix::log::error("Error loading model: " + imported.error());
    return 1;
  }
  ombrix::engine::Model& scene = *imported;
  const std::string fileName = path.filename().string();
  const auto summary = ombrix::engine::summarizeModel(scene, fileName, bytes->size());
  const auto fit = ombrix::engine::fitModel(scene);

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
  out["clips"] = nlohmann::ordered_json::array();
  for (const auto& group : scene.animationGroups) {
    out["clips"].push_back({{"name", group.name}, {"from", group.from}, {"to", group.to}});
  }
  std::cout << out.dump(2) << "\n";
  return 0;
}
