// Every model format the viewer opens, behind one call: the file's ending picks the reader
// (.glb, .gltf with its external files, .obj with its materials, .stl), and each gives the same
// engine scene content as a glTF import, root included. Refusals are messages, never exceptions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GltfImporter.h"
#include "engine/ResourceResolver.h"
#include "engine/Scene.h"
#include "platform/Result.h"

namespace ombrix::engine {

struct ModelFile {
  std::string name;            // the ending picks the reader; messages name the file by it
  std::filesystem::path path;  // read when `bytes` is empty; its folder holds external files
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // or the file given in memory
};

struct LoadedModel {
  Model model;
  std::uint64_t fileSize = 0;  // the model file and every external file it read
};

// Endings of the model files the loader reads (lower case).
inline constexpr std::string_view kModelEndings[] = {".glb", ".gltf", ".obj", ".stl"};
// Endings the viewer accepts but cannot read.
inline constexpr std::string_view kRefusedEndings[] = {".babylon"};

// The ending of a file name with its dot, in lower case ("" when it has none).
std::string lowerEnding(std::string_view name);

// Whether a file with this lower-case ending goes to `loadModelFile` (which reads it, or says
// why it cannot).
constexpr bool isModelEnding(std::string_view ending) {
  for (std::string_view e : kModelEndings)
    if (e == ending) return true;
  for (std::string_view e : kRefusedEndings)
    if (e == ending) return true;
  return false;
}

// `maxFileBytes` limits the model file and, separately, all its external files together.
// `options.resources` is set by the loader.
Result<LoadedModel> loadModelFile(const ModelFile& file, std::uint64_t maxFileBytes,
                                  ImportOptions options = {});

// Binary or ASCII STL: one node named `name` (or the solid's name), per-face normals, a neutral
// grey material.
Result<Model> importStl(std::span<const std::uint8_t> bytes, std::string_view name,
                        const ImportOptions& options = {});

// Wavefront OBJ text; material libraries and textures come from `options.resources`.
Result<Model> importObj(std::string_view text, std::string_view name,
                        const ImportOptions& options = {});

}  // namespace ombrix::engine
