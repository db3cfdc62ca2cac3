// The desktop's file-open dialog: one or several files, filtered by file-name endings.
// DesktopFileDialog asks the desktop portal (org.freedesktop.portal.FileChooser over D-Bus) and,
// when no portal answers, zenity, then kdialog. Cancelling yields no files. A call blocks until
// the user has chosen, so callers run it away from the interface thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace ombrix {

struct FileFilter {
  std::string name;                  // "glTF Binary"
  std::vector<std::string> endings;  // ".glb"
};

struct OpenFileOptions {
  std::string title;
  bool multiple = false;
  std::vector<FileFilter> filters;
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual std::vector<std::filesystem::path> openFiles(const OpenFileOptions& options) = 0;
};

class DesktopFileDialog final : public FileDialog {
 public:
  // The portal's answer: the chosen files (empty when cancelled), or nothing when no portal
  // answered the request.
  using Portal =
      std::function<std::optional<std::vector<std::filesystem::path>>(const OpenFileOptions&)>;

  explicit DesktopFileDialog(ProcessLauncher& launcher, Portal portal = openWithPortal)
      : launcher_(launcher), portal_(std::move(portal)) {}

  std::vector<std::filesystem::path> openFiles(const OpenFileOptions& options) override;

  static std::optional<std::vector<std::filesystem::path>> openWithPortal(
      const OpenFileOptions& options);

 private:
  ProcessLauncher& launcher_;
  Portal portal_;
};

// A "file://" URI as a local path (percent escapes decoded); nothing for other URIs.
std::optional<std::filesystem::path> pathFromFileUri(const std::string& uri);

}  // namespace ombrix
