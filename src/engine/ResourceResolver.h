// Where a model file's external files (glTF buffers and images, OBJ material libraries and
// textures) come from. The importers never open a file themselves: they ask a resolver, so that
// tests and the fuzzer can hand them a fake file system, and so that every rule about which
// files may be read lives in one place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix::engine {

struct Resource {
  enum class Status : std::uint8_t {
    Read,      // `bytes` hold the file
    Refused,   // not allowed or not readable (a warning; what needs it is left out)
    Missing,   // no such file
    TooLarge,  // beyond the size limit, or no memory for it
  };
  Status status = Status::Missing;
  std::vector<std::uint8_t> bytes;
  std::string message;  // why it was not read; names the URI
};

class ResourceResolver {
 public:
  virtual ~ResourceResolver() = default;
  // `uri` as the model file writes it (still percent-encoded). `data:` URIs are decoded by the
  // importers before they ask.
  virtual Resource read(std::string_view uri) = 0;
};

// Reads relative URIs from a model file's folder and its subfolders only, and only regular
// files: absolute paths, `..` that leaves the folder, links that point outside it, devices,
// pipes and other schemes are refused; http and https are never fetched. All files read
// together may hold at most `limit` bytes.
class FolderResolver : public ResourceResolver {
 public:
  FolderResolver(std::filesystem::path folder, std::uint64_t limit);
  Resource read(std::string_view uri) override;
  // What the files read so far held, for the model's file size.
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  std::filesystem::path folder_;
  std::uint64_t limit_;
  std::uint64_t bytesRead_ = 0;
};

// Files held in memory by their relative path ("textures/a.png"): for tests and the fuzzer.
// Applies the same URI rules as FolderResolver (minus links and devices, which it cannot have).
class MemoryResolver : public ResourceResolver {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  Resource read(std::string_view uri) override;
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  std::uint64_t bytesRead_ = 0;
};

// The relative path a URI names inside the model's folder, with "/" between its parts, or a
// refusal message. Shared by both resolvers.
struct RelativePath {
  std::string path;   // empty when refused
  std::string error;  // names the URI
  bool remote = false;
};
RelativePath relativePathOf(std::string_view uri);

}  // namespace ombrix::engine
