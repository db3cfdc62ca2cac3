/*
 * Sorts files by name alone, without opening them, and decides what a drop or a load does with the
 * result. fileKind classifies one name, sortFiles gathers a list into a FileSet through it, and
 * whyNothingLoads and dropAction choose from that set. The functions keep no state, so whether a
 * model is shown comes in as an argument.
 */
#include "app/FileSet.h"

#include <algorithm>
#include <cctype>

#include "engine/ModelLoader.h"

namespace ombrix::app {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string nameOf(const std::filesystem::path& path) {
  return path.filename().string();
}

}  // namespace

FileKind fileKind(std::string_view fileName) {
  const std::string ending = engine::lowerEnding(fileName);
  if (engine::isModelEnding(ending)) return FileKind::Model;
  if (ending == ".png" || ending == ".jpg" || ending == ".jpeg") return FileKind::Image;
  // "Robot_Anim.json" is a corrections table, while "robot.json" falls through to Other.
  if (ending == ".json" && lower(fileName).find("anim") != std::string::npos)
    return FileKind::Corrections;
  if (ending == ".hdr" || ending == ".exr") return FileKind::Environment;
  return FileKind::Other;
}

FileSet sortFiles(const std::vector<std::filesystem::path>& files) {
  FileSet set;
  for (const auto& file : files) {
    switch (fileKind(nameOf(file))) {
      case FileKind::Model:
        set.model = file;
        break;
      case FileKind::Image:
        set.image = file;
        break;
      case FileKind::Corrections:
        set.corrections = file;
        break;
      case FileKind::Environment:
        set.environment = file;
        break;
      case FileKind::Other:
        set.others.push_back(file);
        break;
    }
  }
  return set;
}

std::optional<std::string> whyNothingLoads(const FileSet& set, bool modelShown) {
  // The tests run from what can load to what cannot, so the first match decides the message: an
  // image with a corrections table and no model shown is reported as the image's problem.
  if (set.model || set.environment) return std::nullopt;
  if (set.image) {
    if (modelShown) return std::nullopt;
    return "Cannot apply " + nameOf(*set.image) + ": no model is open";
  }
  if (set.corrections)
    return "Cannot use " + nameOf(*set.corrections) + " on its own: open it with its model";
  if (set.others.size() == 1)
    return "Cannot open " + nameOf(set.others.front()) + ": not a 3D model or image";
  if (!set.others.empty()) return "None of these files is a 3D model or image";
  return "No files to open";
}

DropAction dropAction(const std::vector<std::filesystem::path>& files, bool modelShown) {
  if (!modelShown) return DropAction::OpenFirst;
  const FileSet set = sortFiles(files);
  // The count is of the dropped files, not of the set: two images leave one in set.image but still
  // go to LoadSet.
  if (!set.model && files.size() == 1 && set.image) return DropAction::ApplyImage;
  return DropAction::LoadSet;
}

std::string screenshotName(std::string_view modelName) {
  const std::string stem = std::filesystem::path(std::string(modelName)).stem().string();
  // "robot.glb" gives "robot.png" and "a.b.glb" gives "a.b.png"; an empty name gives
  // "screenshot.png".
  return (stem.empty() ? std::string("screenshot") : stem) + ".png";
}

}  // namespace ombrix::app
