/*
 * Asks the desktop's file dialog first and falls back to the built-in browser when that gives no
 * answer, so the caller's callback serves both ways. open() and save() prepare the browser's
 * request in advance and hand it to the background dialog's answer handler, which passes the files
 * on or calls openBrowser(). From then on draw() has to run each frame; it collects the browser's
 * result and posts the stored callback.
 */
#include "ui/frame/FileChooser.h"

#include <cstdlib>
#include <system_error>

#include "platform/Log.h"

namespace ombrix::ui::frame {
namespace {

// Where the built-in browser starts: the latest recent folder that is still there, else home.
std::filesystem::path startFolder(const std::vector<std::string>& recent) {
  // With an error code, a folder that cannot be examined is passed over and does not throw.
  std::error_code ec;
  for (const std::string& folder : recent)
    if (std::filesystem::is_directory(folder, ec)) return folder;
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

}  // namespace

// background_ is declared before poster_, so it is initialised from `poster` before that is moved
// from; swapping the two members would break this.
FileChooser::FileChooser(FileDialog& desktop, std::shared_ptr<TaskPoster> poster,
                         OmbrixViewerStore& store, FolderLister lister)
    : background_(desktop, poster),
      poster_(std::move(poster)),
      store_(store),
      lister_(std::move(lister)) {}

bool FileChooser::open(OpenFileOptions options, Opened done) {
  if (browser_.isOpen()) return false;
  // Copied from the options now, because they are moved into the desktop dialog below.
  FileBrowser::Request request{.title = options.title,
                               .mode = options.multiple ? BrowserMode::OpenMany : BrowserMode::Open,
                               .filters = options.filters};
  return background_.open(
      std::move(options),
      [this, request = std::move(request), done = std::move(done)](ChooserAnswer answer) mutable {
        if (answer.answered())
          done(std::move(answer.files));
        else
          openBrowser(std::move(request), std::move(done));
      });
}

bool FileChooser::save(SaveFileOptions options, Saved saved) {
  if (browser_.isOpen()) return false;
  FileBrowser::Request request{.title = options.title,
                               .mode = BrowserMode::Save,
                               .filters = options.filters,
                               .suggestedName = options.suggestedName};
  // A save shares the path of an open: an empty list, meaning cancelled, becomes nullopt.
  auto place = [saved](std::vector<std::filesystem::path> files) {
    saved(files.empty() ? std::nullopt : std::optional<std::filesystem::path>(files.front()));
  };
  return background_.save(std::move(options), [this, request = std::move(request),
                                               place](ChooserAnswer answer) mutable {
    if (answer.answered())
      place(std::move(answer.files));
    else
      openBrowser(std::move(request), place);
  });
}

void FileChooser::openBrowser(FileBrowser::Request request,
                              std::function<void(std::vector<std::filesystem::path>)> done) {
  log::info("File chooser: built-in (no desktop file chooser answered)");
  // The list is searched in its stored order, and the first folder that still exists is shown.
  const auto& recent = *store_.state().recentFolders;
  request.folder = startFolder(recent);
  request.recentFolders = recent;
  request.lister = lister_;
  browser_.open(std::move(request));
  browserDone_ = std::move(done);
}

void FileChooser::draw() {
  auto chosen = browser_.draw();
  // No value means that the user is still browsing; an empty list means cancelled, and is still
  // passed to the callback.
  if (!chosen) return;
  if (!chosen->empty()) store_.addRecentFolder(chosen->front().parent_path().string());
  // The answer is acted on after this frame, as a desktop chooser's answer is.
  auto done = std::move(browserDone_);
  // Cleared before the callback is posted, so that a chooser opened later starts with an empty
  // slot.
  browserDone_ = nullptr;
  if (done)
    poster_->post(
        [done = std::move(done), files = std::move(*chosen)]() mutable { done(std::move(files)); });
}

}  // namespace ombrix::ui::frame
