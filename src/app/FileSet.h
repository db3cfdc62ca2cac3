// How the viewport sorts chosen or dropped files into one load: a model, an image for every
// material and a table of clip-length corrections. Names are compared in lower case everywhere,
// so "ROBOT.GLB" and "robot.glb" take the same path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix::app {

enum class FileKind { Model, Image, Corrections, Environment, Other };

// A model ending the loader takes (it refuses some with a message), a PNG or JPEG image, or a
// ".json" file whose name contains "anim", or a Radiance ".hdr" or OpenEXR ".exr" picture to
// light the scene.
FileKind fileKind(std::string_view fileName);

struct FileSet {
  // A later file of a kind replaces an earlier one.
  std::optional<std::filesystem::path> model, image, corrections, environment;
  std::vector<std::filesystem::path> others;
};
FileSet sortFiles(const std::vector<std::filesystem::path>& files);

// Why a set with no model loads nothing, as the error banner says it; nothing when the set has
// a model, or when it is a lone image for the model on screen.
std::optional<std::string> whyNothingLoads(const FileSet& set, bool modelShown);

// Files dropped on the window: while no model is shown the first file alone is opened (the
// welcome screen's drop); over a model, a set with a model file loads as a set and a single
// image goes on the model's materials.
enum class DropAction { OpenFirst, LoadSet, ApplyImage };
DropAction dropAction(const std::vector<std::filesystem::path>& files, bool modelShown);

// The screenshot's file name: the model's name without its ending, or "screenshot".
std::string screenshotName(std::string_view modelName);

}  // namespace ombrix::app
