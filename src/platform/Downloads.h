// Saves a file the program produced (a screenshot) where the user's downloads go: the folder
// named by `xdg-user-dir DOWNLOAD`, else ~/Downloads. An existing file is never overwritten: the
// name gets " (1)", " (2)", ... before its extension instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/Process.h"
#include "platform/Result.h"

namespace ombrix {

class FileSaver {
 public:
  virtual ~FileSaver() = default;
  // Returns the path written.
  virtual Result<std::filesystem::path> save(std::string_view fileName,
                                             std::span<const std::uint8_t> bytes) = 0;
};

class DownloadsSaver final : public FileSaver {
 public:
  // With a folder given, files go there (tests); without, the user's download folder is found
  // on each save.
  explicit DownloadsSaver(ProcessLauncher& launcher, std::filesystem::path folder = {})
      : launcher_(launcher), folder_(std::move(folder)) {}

  Result<std::filesystem::path> save(std::string_view fileName,
                                     std::span<const std::uint8_t> bytes) override;
  // Creates an empty file under the name save() would choose, for a writer that fills it
  // later (a video); returns its path.
  Result<std::filesystem::path> reserve(std::string_view fileName);
  std::filesystem::path downloadFolder();

 private:
  ProcessLauncher& launcher_;
  std::filesystem::path folder_;
};

// Writes `bytes` as the file at `path` (a place the user chose), replacing a file that is
// there only once the new one is complete.
Result<void> writeFileReplacing(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

// The n-th alternative name: "shot.png", "shot (1).png", "shot (2).png"; a leading dot does not
// start an extension (".png" gives ".png (1)").
std::string numberedName(std::string_view fileName, int n);

// Keeps only the last path component, so a name cannot place the file elsewhere; an empty or
// "."/".." name becomes "download".
std::string safeFileName(std::string_view fileName);

}  // namespace ombrix
