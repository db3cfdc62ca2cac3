#include "engine/ModelLoader.h"

#include <cctype>
#include <cstring>

#include "engine/FileReader.h"

namespace ombrix::engine {
namespace {

std::string stem(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

bool isGlb(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

}  // namespace

std::string lowerEnding(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
  std::string out(name.substr(dot));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Result<LoadedModel> loadModelFile(const ModelFile& file, std::uint64_t maxFileBytes,
                                  ImportOptions options) {
  const std::string ending = lowerEnding(file.name);
  for (std::string_view refused : kRefusedEndings) {
    if (ending == refused) return Error{"This file type cannot be opened: " + ending};
  }

  // A file read here goes into memory the upload can give back piecewise; bytes given in memory
  // stay whole.
  std::shared_ptr<FileBytes> read;
  if (!file.bytes) {
    auto got = readFileBytes(file.path, file.name, maxFileBytes, options.progress);
    if (!got) return Error{got.error()};
    read = std::move(*got);
  }
  const std::shared_ptr<const void> bytes =
      read ? std::shared_ptr<const void>(read) : std::shared_ptr<const void>(file.bytes);
  const std::span<const std::uint8_t> data =
      read ? read->bytes() : std::span<const std::uint8_t>(*file.bytes);
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());

  // External files come from the model's own folder; a file given only in memory has none.
  FolderResolver folder(file.path.parent_path(), maxFileBytes);
  MemoryResolver nothing;
  const bool hasFolder = !file.path.empty();
  options.resources = hasFolder ? static_cast<ResourceResolver*>(&folder) : &nothing;

  if (options.progress) {
    if (options.progress->cancelled) return Error{kLoadCancelled};
    options.progress->enter(LoadProgress::Phase::Parsing);
  }
  Result<Model> model = Result<Model>::failure("");
  // A binary container is read as one whatever its name says, as files are often misnamed.
  if (isGlb(data) || (ending != ".gltf" && ending != ".obj" && ending != ".stl")) {
    options.resources = nullptr;
    // The model keeps the file's bytes and its geometry refers to them where it can, so a
    // geometry-heavy file is not copied a second time (nor held twice at the peak).
    options.bytesOwner = bytes;
    model = importGlb(data, options);
    if (model && read) {
      // Only the arrays the geometry refers to are read again: the rest (the JSON, images'
      // encoded bytes, arrays converted on the way) goes now.
      keepGeometryBytes(*read, *model);
      read->dropUnkept();
      model->fileBytes = read;
    }
  } else if (ending == ".gltf") {
    model = importGltfJson(text, options);
  } else if (ending == ".obj") {
    model = importObj(text, stem(file.name), options);
  } else {
    model = importStl(data, stem(file.name), options);
  }
  if (options.progress && options.progress->cancelled) return Error{kLoadCancelled};
  if (!model) return Error{model.error()};
  if (options.progress) options.progress->enter(LoadProgress::Phase::Preparing);
  LoadedModel out{std::move(*model), data.size()};
  out.fileSize += hasFolder ? folder.bytesRead() : nothing.bytesRead();
  return out;
}

}  // namespace ombrix::engine
