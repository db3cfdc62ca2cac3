// Every file dialog of the interface goes through here: the desktop's chooser first (portal,
// zenity, kdialog, on a thread of their own), and when none of them answers, the built-in
// FileBrowser drawn inside the window, so that opening and exporting always work. The folder a
// file was chosen in with the built-in browser goes to the store's recent folders.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/TaskQueue.h"
#include "state/OmbrixViewerStore.h"
#include "ui/frame/FileBrowser.h"

namespace ombrix::ui::frame {

class FileChooser {
 public:
  using Opened = std::function<void(std::vector<std::filesystem::path>)>;
  using Saved = std::function<void(std::optional<std::filesystem::path>)>;

  // Answers are handed over through `poster`, outside the frame being drawn.
  FileChooser(FileDialog& desktop, std::shared_ptr<TaskPoster> poster, OmbrixViewerStore& store,
              FolderLister lister = listFolder);

  // False, and nothing happens, while a chooser is open. `done` gets the picked files (none
  // when cancelled); `saved` the place to save to (nothing when cancelled).
  bool open(OpenFileOptions options, Opened done);
  bool save(SaveFileOptions options, Saved saved);

  bool isOpen() const { return background_.isOpen() || browser_.isOpen(); }
  // A desktop chooser is on screen: the loop keeps turning to hear its answer.
  bool waitingForDesktop() const { return background_.isOpen(); }
  // The built-in browser is on screen and takes the keys.
  bool browserOpen() const { return browser_.isOpen(); }
  bool browserListing() const { return browser_.listing(); }

  // Draws the built-in browser while it is open (call once per frame, after the frame's
  // other windows, so that it lies above them).
  void draw();

  FileBrowser& browser() { return browser_; }

 private:
  void openBrowser(FileBrowser::Request request,
                   std::function<void(std::vector<std::filesystem::path>)> done);

  BackgroundFileDialog background_;
  std::shared_ptr<TaskPoster> poster_;
  OmbrixViewerStore& store_;
  FolderLister lister_;
  FileBrowser browser_;
  std::function<void(std::vector<std::filesystem::path>)> browserDone_;
};

}  // namespace ombrix::ui::frame
