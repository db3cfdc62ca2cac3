// The desktop's file dialogs: open one or several files, filtered by file-name endings, or
// choose where to save one. DesktopFileDialog asks the desktop portal
// (org.freedesktop.portal.FileChooser over D-Bus) and, when no portal answers, zenity, then
// kdialog, and says which one answered; when none could be shown the answer says so, and the
// interface offers its own browser instead. Cancelling yields no file. A call blocks until the
// user has chosen, so the interface runs it through BackgroundFileDialog.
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

struct SaveFileOptions {
  std::string title;
  std::string suggestedName;  // "Fox.png"
  std::vector<FileFilter> filters;
};

// Which desktop chooser answered; None when no chooser could be shown at all (none installed,
// none reachable), which is not the same as the user cancelling one.
enum class Chooser { None, Portal, Zenity, Kdialog };
// "portal", "zenity", "kdialog", "none".
const char* chooserName(Chooser chooser);

struct ChooserAnswer {
  Chooser chooser = Chooser::None;
  // The chosen files: empty when the user cancelled (or no chooser answered); at most one for
  // a save, where the chooser asked before replacing a file.
  std::vector<std::filesystem::path> files;
  bool answered() const { return chooser != Chooser::None; }
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual ChooserAnswer openFiles(const OpenFileOptions& options) = 0;
  virtual ChooserAnswer saveFile(const SaveFileOptions& options) = 0;
};

class DesktopFileDialog final : public FileDialog {
 public:
  // The portal's answer: the chosen files (empty when cancelled), or nothing when no portal
  // answered the request.
  using Portal =
      std::function<std::optional<std::vector<std::filesystem::path>>(const OpenFileOptions&)>;

  // The portal's answer to a save request: the chosen path (nothing inside when cancelled), or
  // nothing when no portal answered.
  using SavePortal =
      std::function<std::optional<std::optional<std::filesystem::path>>(const SaveFileOptions&)>;

  explicit DesktopFileDialog(ProcessLauncher& launcher, Portal portal = openWithPortal,
                             SavePortal savePortal = saveWithPortal)
      : launcher_(launcher), portal_(std::move(portal)), savePortal_(std::move(savePortal)) {}

  // Logs which chooser answered ("File chooser: zenity").
  ChooserAnswer openFiles(const OpenFileOptions& options) override;
  ChooserAnswer saveFile(const SaveFileOptions& options) override;

  static std::optional<std::vector<std::filesystem::path>> openWithPortal(
      const OpenFileOptions& options);
  static std::optional<std::optional<std::filesystem::path>> saveWithPortal(
      const SaveFileOptions& options);

 private:
  ProcessLauncher& launcher_;
  Portal portal_;
  SavePortal savePortal_;
};

// Runs a dialog on a thread of its own, one at a time, so that the interface keeps drawing, and
// hands each answer to its callback through the poster, on the thread that drains it. A dialog
// that throws answers as if no chooser could be shown. An answer that comes after the queue has
// closed is dropped. Destruction waits for a dialog that is still open to be answered.
class BackgroundFileDialog {
 public:
  using Done = std::function<void(ChooserAnswer)>;

  BackgroundFileDialog(FileDialog& dialog, std::shared_ptr<TaskPoster> poster)
      : dialog_(dialog), poster_(std::move(poster)) {}
  ~BackgroundFileDialog();
  BackgroundFileDialog(const BackgroundFileDialog&) = delete;
  BackgroundFileDialog& operator=(const BackgroundFileDialog&) = delete;

  // False, and nothing happens, while a dialog is open.
  bool open(OpenFileOptions options, Done done);
  bool save(SaveFileOptions options, Done done);
  bool isOpen() const { return busy_; }

 private:
  // Runs `ask` on the worker; it returns the task that hands its answer over.
  bool start(std::function<std::function<void()>()> ask);

  FileDialog& dialog_;
  std::shared_ptr<TaskPoster> poster_;
  std::atomic<bool> busy_ = false;
  std::thread worker_;
};

// A "file://" URI as a local path (percent escapes decoded); nothing for other URIs.
std::optional<std::filesystem::path> pathFromFileUri(const std::string& uri);

}  // namespace ombrix
