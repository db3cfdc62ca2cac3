// The desktop's file-open dialog: one or several files, filtered by file-name endings.
// DesktopFileDialog asks the desktop portal (org.freedesktop.portal.FileChooser over D-Bus) and,
// when no portal answers, zenity, then kdialog. Cancelling yields no files. A call blocks until
// the user has chosen, so the interface runs it through BackgroundFileDialog.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/TaskQueue.h"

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

// Runs a dialog on a thread of its own, one at a time, so that the interface keeps drawing, and
// hands each answer (the picked files; none when cancelled) to its callback through the poster,
// on the thread that drains it. An answer that comes after the queue has closed is dropped.
// Destruction waits for a dialog that is still open to be answered.
class BackgroundFileDialog {
 public:
  using Done = std::function<void(std::vector<std::filesystem::path>)>;

  BackgroundFileDialog(FileDialog& dialog, std::shared_ptr<TaskPoster> poster)
      : dialog_(dialog), poster_(std::move(poster)) {}
  ~BackgroundFileDialog();
  BackgroundFileDialog(const BackgroundFileDialog&) = delete;
  BackgroundFileDialog& operator=(const BackgroundFileDialog&) = delete;

  // False, and nothing happens, while a dialog is open.
  bool open(OpenFileOptions options, Done done);
  bool isOpen() const { return busy_; }

 private:
  FileDialog& dialog_;
  std::shared_ptr<TaskPoster> poster_;
  std::atomic<bool> busy_ = false;
  std::thread worker_;
};

// A "file://" URI as a local path (percent escapes decoded); nothing for other URIs.
std::optional<std::filesystem::path> pathFromFileUri(const std::string& uri);

}  // namespace ombrix
