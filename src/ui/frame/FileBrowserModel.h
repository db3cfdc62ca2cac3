// The built-in file browser's state, without any drawing: the folder shown and its listing
// (read once per visit), the filter, the order of the rows, the cursor and the selection, the
// keys, type-ahead, typed paths and, when saving, the file name and the question before a file
// is replaced. What the user chose comes out as outcome() and chosen(). A folder that cannot be
// read leaves a message (folderError()), never an exception; nothing here walks into folders
// on its own, so a link that loops only ever costs one listing per visit. A model made to list
// in the background reads each folder on a thread of its own (a network folder may take
// seconds, or never answer) and takes the listing in poll(); until then it shows no rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/Result.h"

namespace ombrix::ui::frame {

struct FolderEntry {
  std::string name;
  bool folder = false;                 // a folder, or a link to one
  std::optional<std::uintmax_t> size;  // a file's size; nothing when it cannot be read
};

// A folder's entries in any order, or why it cannot be read.
using FolderLister =
    std::function<Result<std::vector<FolderEntry>>(const std::filesystem::path& folder)>;
Result<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder);

// "0 B", "532 B", "1.5 KB", "12 KB", "3.4 MB", "2.0 GB".
std::string formatFileSize(std::uintmax_t bytes);

enum class BrowserMode { Open, OpenMany, Save };
enum class BrowserKey { Up, Down, PageUp, PageDown, Home, End, Enter, Backspace, Escape };

// Typed text within this long of the previous key continues the same type-ahead search.
inline constexpr double kBrowserTypeAheadMs = 1000;

class FileBrowserModel {
 public:
  enum class Outcome { Browsing, Chosen, Cancelled };

  // `filters` as the dialog asked; "All files" is added after them.
  FileBrowserModel(BrowserMode mode, std::vector<FileFilter> filters,
                   FolderLister lister = listFolder, bool background = false);

  BrowserMode mode() const { return mode_; }

  // Shows `folder` (made absolute and normal), listing it once.
  void go(const std::filesystem::path& folder);
  // The parent folder, with the cursor on the folder we came from.
  void up();
  const std::filesystem::path& folder() const { return folder_; }
  // A folder is being read in the background; poll() takes its listing once it is read (true
  // then). A listing for a folder left meanwhile is thrown away.
  bool listing() const { return pending_ != nullptr; }
  bool poll();
  // Why the folder shows nothing; empty when it was read.
  const std::string& folderError() const { return folderError_; }
  // A notice about the last request ("No such file or folder: …"); empty when there is none.
  const std::string& notice() const { return notice_; }
  // Changes when another folder (or filter) is shown: the view scrolls back to the top.
  std::uint64_t listingGeneration() const { return generation_; }

  const std::vector<FileFilter>& filters() const { return filters_; }
  std::size_t filter() const { return filter_; }
  void setFilter(std::size_t index);

  // The rows: folders first, then the files of the filter, each group in name order without
  // regard to case; names that start with "." are left out.
  std::size_t rowCount() const { return rows_.size(); }
  const FolderEntry& row(std::size_t index) const { return entries_[rows_[index]]; }
  std::optional<std::size_t> cursor() const { return cursor_; }
  bool selected(std::size_t index) const { return index < selected_.size() && selected_[index]; }
  std::size_t selectedFileCount() const;
  // True once after the cursor moved by a key or type-ahead: the view brings it into sight.
  bool takeCursorMoved();

  // A click on a row: alone it selects the row; with Ctrl it adds or removes it, with Shift it
  // selects the run from the last clicked row (both only when several files may be chosen).
  void click(std::size_t index, bool ctrl, bool shift);
  // Double click or Enter on a row: a folder opens, a file is chosen.
  void activate(std::size_t index);
  void key(BrowserKey key, bool shift = false, std::size_t pageRows = 10);
  // Letters typed over the list move the cursor to the next row whose name starts with what
  // was typed since the last pause.
  void typeAhead(std::string_view typed, double nowMs);
  // A path typed into the path field (absolute, "~/…", or relative to the folder shown): a
  // folder is shown, a file chosen.
  void typePath(std::string_view text);
  // The Open (Save) button: the selected files, or into the folder under the cursor.
  void accept();
  void cancel() { outcome_ = Outcome::Cancelled; }

  // Saving: the name field, and the file that exists where the user asked to save.
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::optional<std::filesystem::path>& replaceQuestion() const { return replace_; }
  void answerReplace(bool replace);

  Outcome outcome() const { return outcome_; }
  const std::vector<std::filesystem::path>& chosen() const { return chosen_; }

 private:
  void rebuildRows();
  struct PendingListing;
  // Takes a folder's listing (or why it cannot be read) as the rows.
  void take(Result<std::vector<FolderEntry>> listed);
  void placeCursor();
  void moveCursor(std::size_t to, bool extend);
  void selectOnly(std::size_t index);
  void clearSelection();
  void setSelected(std::size_t index, bool on);
  void choose(std::vector<std::filesystem::path> files);
  void save();
  bool matchesFilter(const std::string& foldedName) const;

  BrowserMode mode_;
  std::vector<FileFilter> filters_;
  FolderLister lister_;
  bool background_ = false;
  std::shared_ptr<PendingListing> pending_;
  std::optional<std::string> cursorTo_;  // the folder we came up from, for the cursor

  std::filesystem::path folder_;
  std::string folderError_, notice_;
  std::vector<FolderEntry> entries_;  // sorted: folders first, then by folded name
  std::vector<std::string> folded_;   // beside entries_: the names in lower case
  std::vector<std::uint32_t> rows_;   // the entries shown
  std::size_t filter_ = 0;
  std::uint64_t generation_ = 0;

  std::optional<std::size_t> cursor_;
  std::size_t anchor_ = 0;
  std::vector<char> selected_;             // beside rows_
  std::vector<std::size_t> selectedRows_;  // the rows set in selected_ (some may be off again)
  bool cursorMoved_ = false;
  std::string typed_;
  double typedAtMs_ = -1e300;

  std::string name_;
  std::optional<std::filesystem::path> replace_;
  Outcome outcome_ = Outcome::Browsing;
  std::vector<std::filesystem::path> chosen_;
};

}  // namespace ombrix::ui::frame
