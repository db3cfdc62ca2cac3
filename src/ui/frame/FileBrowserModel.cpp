/*
 * Turns a folder listing into sorted, filtered rows and moves a cursor and a selection over them
 * until files are chosen or the browser is cancelled. go() starts a listing, either directly or on
 * a thread whose answer poll() collects; take() sorts it into entries_ and folded_, and
 * rebuildRows() derives the rows, selection and cursor from those. A row number indexes rows_,
 * whose value indexes entries_, so it holds only until the next rebuild. In background mode the
 * caller has to keep calling poll(), or no rows appear. choose() publishes the answer through
 * chosen_ and outcome_.
 */
#include "ui/frame/FileBrowserModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>

namespace ombrix::ui::frame {
namespace fs = std::filesystem;
namespace {

// More entries than this are not listed: the folder is shown cut short, with a notice.
constexpr std::size_t kMaxEntries = 1'000'000;

// Lowers ASCII letters and passes other bytes through, so multi-byte UTF-8 characters stay intact.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool hidden(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

// The path without a trailing separator (the root keeps its own).
fs::path tidy(fs::path p) {
  // "/a/b/../c/" becomes "/a/c/" and then "/a/c". up() relies on this: with the trailing
  // separator, parent_path() would give "/a/c" again and filename() would be empty.
  p = p.lexically_normal();
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

}  // namespace

Result<std::vector<FolderEntry>> listFolder(const fs::path& folder) {
  std::error_code ec;
  // The error_code forms are used throughout, so an unreadable folder comes back as a failure and
  // not as an exception.
  fs::directory_iterator it(folder, ec);
  if (ec) return Result<std::vector<FolderEntry>>::failure(ec.message());
  std::vector<FolderEntry> out;
  // A failed increment turns the iterator into the end iterator and leaves ec set. The check after
  // the loop then reports a failure and drops the partial list.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    FolderEntry entry;
    entry.name = it->path().filename().string();
    std::error_code typeError;
    // Links are followed; one that loops or leads nowhere is shown as a file without a size.
    entry.folder = it->is_directory(typeError);
    if (!entry.folder && !typeError) {
      std::error_code sizeError;
      const std::uintmax_t size = it->file_size(sizeError);
      if (!sizeError) entry.size = size;
    }
    out.push_back(std::move(entry));
    // Stopping at the limit leaves ec clear, so the cut list counts as a success; take()
    // recognises it by its size.
    if (out.size() >= kMaxEntries) break;
  }
  if (ec) return Result<std::vector<FolderEntry>>::failure(ec.message());
  return out;
}

std::string formatFileSize(std::uintmax_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  // The limit is 9.95 because "%.1f" would round anything above it to "10.0". 1536 bytes give 1.5
  // and "1.5 KB"; 10200 bytes give 9.96 and "10 KB".
  if (value < 9.95)
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  return text;
}

FileBrowserModel::FileBrowserModel(BrowserMode mode, std::vector<FileFilter> filters,
                                   FolderLister lister, bool background)
    : mode_(mode),
      filters_(std::move(filters)),
      lister_(std::move(lister)),
      background_(background) {
  // A filter without endings accepts every name. Adding one when the caller gave none also keeps
  // filters_ from being empty, which filters_[filter_] depends on.
  const bool hasAll = std::any_of(filters_.begin(), filters_.end(),
                                  [](const FileFilter& f) { return f.endings.empty(); });
  if (!hasAll) filters_.push_back({"All files", {}});
}

// The slot shared by the model and one reading thread: `listed` stays empty until the thread has
// its answer, and both sides touch it under the mutex.
struct FileBrowserModel::PendingListing {
  std::mutex mutex;
  std::optional<Result<std::vector<FolderEntry>>> listed;
};

namespace {

// The lister's answer; what it throws becomes the reason.
Result<std::vector<FolderEntry>> listSafely(const FolderLister& lister, const fs::path& folder) {
  // On the background thread an exception that got out would end the whole program, so it is
  // turned into a failed listing here.
  try {
    return lister(folder);
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

}  // namespace

void FileBrowserModel::go(const fs::path& folder) {
  std::error_code ec;
  fs::path target = folder.is_absolute() ? folder : fs::absolute(folder, ec);
  // When no absolute path can be made, the folder is taken as relative to the one shown so far.
  if (ec) target = folder_ / folder;
  folder_ = tidy(target);
  folderError_.clear();
  notice_.clear();
  replace_.reset();
  entries_.clear();
  folded_.clear();
  // Dropping the slot is what discards an older listing: its thread still writes into it, but
  // poll() no longer looks there.
  pending_.reset();
  cursorTo_.reset();
  // Without a thread the rows are ready when go() returns.
  if (!background_) {
    take(listSafely(lister_, folder_));
    return;
  }
  // The thread keeps the listing's slot alive; a folder left before it answers lets go of it.
  auto pending = std::make_shared<PendingListing>();
  pending_ = pending;
  // Lister and folder are captured by value and `this` is not, so the thread may outlive the model
  // or a later go().
  std::thread([pending, lister = lister_, folder = folder_] {
    auto listed = listSafely(lister, folder);
    const std::lock_guard lock(pending->mutex);
    pending->listed.emplace(std::move(listed));
  }).detach();
  ++generation_;
  // entries_ is empty here, so this clears the old folder's rows, cursor and selection while the
  // new one is read.
  rebuildRows();
}

bool FileBrowserModel::poll() {
  if (!pending_) return false;
  std::optional<Result<std::vector<FolderEntry>>> listed;
  {
    const std::lock_guard lock(pending_->mutex);
    // The swap takes the answer out under the lock, which is released before the slot is let go
    // and the sorting starts. An empty result means the thread is still reading.
    listed.swap(pending_->listed);
  }
  if (!listed) return false;
  pending_.reset();
  take(std::move(*listed));
  return true;
}

void FileBrowserModel::take(Result<std::vector<FolderEntry>> listed) {
  entries_.clear();
  folded_.clear();
  // After a failure entries_ stays empty, so the folder shows its message and no rows.
  if (!listed) {
    folderError_ = "This folder cannot be read: " + listed.error();
  } else {
    std::vector<FolderEntry>& list = listed.value();
    if (list.size() >= kMaxEntries)
      notice_ = "Only the first " + std::to_string(kMaxEntries) + " entries are shown";
    // The folded names are made once, before sorting, and not again in each comparison. Indices
    // are sorted so that entries and keys can then be moved into place together.
    std::vector<std::string> keys(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keys[i] = folded(list[i].name);
    std::vector<std::uint32_t> order(list.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (list[a].folder != list[b].folder) return list[a].folder;
      if (keys[a] != keys[b]) return keys[a] < keys[b];
      // Names that differ only in case, such as "README" and "readme", are ordered by their exact
      // bytes, which keeps the order the same on each visit.
      return list[a].name < list[b].name;
    });
    entries_.reserve(list.size());
    folded_.reserve(list.size());
    for (std::uint32_t i : order) {
      entries_.push_back(std::move(list[i]));
      folded_.push_back(std::move(keys[i]));
    }
  }
  rebuildRows();
  placeCursor();
}

void FileBrowserModel::placeCursor() {
  // Up a folder: the cursor on the one we came from.
  const std::optional<std::string> child = std::exchange(cursorTo_, std::nullopt);
  if (!child) return;
  // The child may have no row, for instance when its name starts with a dot; the cursor then stays
  // where rebuildRows() put it.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (row(i).folder && row(i).name == *child) {
      moveCursor(i, false);
      break;
    }
}

void FileBrowserModel::up() {
  const fs::path parent = folder_.parent_path();
  // The root is its own parent, so going up from it does nothing.
  if (parent.empty() || parent == folder_) return;
  const std::string child = folder_.filename().string();
  go(parent);
  // Set after go(), which resets cursorTo_. With a listing under way, take() places the cursor
  // later; otherwise the rows already exist and it is placed at once.
  cursorTo_ = child;
  if (!pending_) placeCursor();
}

void FileBrowserModel::setFilter(std::size_t index) {
  if (index >= filters_.size() || index == filter_) return;
  filter_ = index;
  rebuildRows();
}

// Expects a name that is already folded; the endings are folded here. "part.stl" thus matches an
// ending given as ".STL".
bool FileBrowserModel::matchesFilter(const std::string& name) const {
  const FileFilter& f = filters_[filter_];
  if (f.endings.empty()) return true;
  return std::any_of(f.endings.begin(), f.endings.end(),
                     [&](const std::string& ending) { return name.ends_with(folded(ending)); });
}

// Has to run after each change of entries_ or filter_. The selection and cursor hold row numbers,
// which mean nothing for the new rows, so they start afresh.
void FileBrowserModel::rebuildRows() {
  rows_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!hidden(entries_[i].name) && (entries_[i].folder || matchesFilter(folded_[i])))
      rows_.push_back(static_cast<std::uint32_t>(i));
  selected_.assign(rows_.size(), 0);
  selectedRows_.clear();
  cursor_.reset();
  anchor_ = 0;
  typed_.clear();
  // Keys act at once in a fresh listing; a save starts from its name field instead.
  if (!rows_.empty() && mode_ != BrowserMode::Save) selectOnly(0);
  ++generation_;
}

std::size_t FileBrowserModel::selectedFileCount() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (selected_[i] && !row(i).folder) ++n;
  return n;
}

bool FileBrowserModel::takeCursorMoved() {
  return std::exchange(cursorMoved_, false);
}

void FileBrowserModel::clearSelection() {
  // Only the rows that were selected are cleared: a key press stays cheap in a huge folder.
  for (std::size_t i : selectedRows_)
    if (i < selected_.size()) selected_[i] = 0;
  selectedRows_.clear();
}

void FileBrowserModel::setSelected(std::size_t index, bool on) {
  // Switching a row off leaves its number in selectedRows_, and switching it on again adds it
  // twice. That is harmless, as clearing just writes 0 for it.
  if (on && !selected_[index]) selectedRows_.push_back(index);
  selected_[index] = on;
}

void FileBrowserModel::selectOnly(std::size_t index) {
  clearSelection();
  setSelected(index, true);
  cursor_ = index;
  // The anchor is the fixed end of a later Shift selection.
  anchor_ = index;
}

void FileBrowserModel::moveCursor(std::size_t to, bool extend) {
  if (to >= rows_.size()) return;
  // The run is rebuilt from the anchor each time, so it can shrink too: with the anchor at 3,
  // moving to 6 selects 3 to 6, and moving back to 5 leaves 3 to 5.
  if (extend && mode_ == BrowserMode::OpenMany) {
    clearSelection();
    for (std::size_t i = std::min(anchor_, to); i <= std::max(anchor_, to); ++i)
      setSelected(i, true);
    cursor_ = to;
  } else {
    selectOnly(to);
  }
  // While saving, a file under the cursor lends its name to the name field; a folder leaves the
  // typed name alone.
  if (mode_ == BrowserMode::Save && !row(to).folder) name_ = row(to).name;
  cursorMoved_ = true;
}

void FileBrowserModel::click(std::size_t index, bool ctrl, bool shift) {
  if (index >= rows_.size()) return;
  notice_.clear();
  if (mode_ == BrowserMode::OpenMany && ctrl) {
    // Ctrl toggles this row, keeps the others, and makes it the anchor for the next Shift click.
    setSelected(index, !selected_[index]);
    cursor_ = index;
    anchor_ = index;
  } else {
    moveCursor(index, shift);
    cursorMoved_ = false;  // it is where the pointer is
  }
}

void FileBrowserModel::activate(std::size_t index) {
  if (index >= rows_.size()) return;
  const FolderEntry& entry = row(index);
  if (entry.folder) {
    // The path is built before go() clears entries_, which `entry` refers to.
    go(folder_ / entry.name);
  } else if (mode_ == BrowserMode::Save) {
    name_ = entry.name;
    save();
  } else {
    // This one file is the whole answer, even when other rows are selected.
    choose({folder_ / entry.name});
  }
}

void FileBrowserModel::key(BrowserKey key, bool shift, std::size_t pageRows) {
  const std::size_t n = rows_.size();
  // A page is at least one row, so the page keys still move when the view reports no height.
  const std::size_t page = std::max<std::size_t>(pageRows, 1);
  const std::size_t at = cursor_.value_or(0);
  switch (key) {
    case BrowserKey::Up:
      // Without a cursor, Up and Down both start at row 0.
      if (n) moveCursor(cursor_ ? (at == 0 ? 0 : at - 1) : 0, shift);
      break;
    case BrowserKey::Down:
      if (n) moveCursor(cursor_ ? std::min(at + 1, n - 1) : 0, shift);
      break;
    case BrowserKey::PageUp:
      // The comparison guards the unsigned subtraction: from row 7 with a page of 10 the cursor
      // goes to row 0.
      if (n) moveCursor(at > page ? at - page : 0, shift);
      break;
    case BrowserKey::PageDown:
      if (n) moveCursor(std::min(at + page, n - 1), shift);
      break;
    case BrowserKey::Home:
      if (n) moveCursor(0, shift);
      break;
    case BrowserKey::End:
      if (n) moveCursor(n - 1, shift);
      break;
    case BrowserKey::Enter:
      // A folder opens and a save takes the row under the cursor. Otherwise accept() is used, so
      // that Enter returns the whole selection.
      if (cursor_ && (row(*cursor_).folder || mode_ == BrowserMode::Save))
        activate(*cursor_);
      else
        accept();
      break;
    case BrowserKey::Backspace:
      up();
      break;
    case BrowserKey::Escape:
      // The first Escape takes back the question about replacing; the next one cancels the
      // browser.
      if (replace_)
        replace_.reset();
      else
        cancel();
      break;
  }
}

void FileBrowserModel::typeAhead(std::string_view typed, double nowMs) {
  if (typed.empty() || rows_.empty()) return;
  if (nowMs - typedAtMs_ > kBrowserTypeAheadMs) typed_.clear();
  typed_ += folded(typed);
  typedAtMs_ = nowMs;
  const bool oneLetter =
      std::all_of(typed_.begin(), typed_.end(), [&](char c) { return c == typed_[0]; });
  // One letter again and again steps through the rows it starts; a longer text is looked for
  // from the cursor on, so that the cursor stays while it still matches.
  const std::string_view wanted = oneLetter ? std::string_view(typed_).substr(0, 1) : typed_;
  // Without a cursor the search begins just past the last row, which wraps to row 0.
  const std::size_t at = cursor_.value_or(rows_.size() - 1);
  const std::size_t start = oneLetter || !cursor_ ? at + 1 : at;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const std::size_t i = (start + k) % rows_.size();
    // With Apple, Axle and Bolt and the cursor on Bolt, "a" finds Apple and a second "a" Axle.
    // Typing "ax" instead looks from Apple on and also finds Axle.
    if (std::string_view(folded_[rows_[i]]).starts_with(wanted)) {
      moveCursor(i, false);
      return;
    }
  }
}

void FileBrowserModel::typePath(std::string_view text) {
  notice_.clear();
  if (text.empty()) return;
  fs::path p;
  if (text == "~" || text.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    // For a lone "~" the offset is cut to 1, the text's length, as substr() throws beyond the end.
    p = fs::path(home && *home ? home : "/") /
        std::string(text.substr(std::min<std::size_t>(2, text.size())));
  } else {
    p = fs::path(std::string(text));
  }
  if (p.is_relative()) p = folder_ / p;
  p = tidy(p);
  std::error_code ec;
  const fs::file_status status = fs::status(p, ec);
  if (fs::is_directory(status)) {
    go(p);
    return;
  }
  // A path that does not exist may set ec as well, so it is told apart by its type before ec is
  // treated as an error.
  const bool missing = status.type() == fs::file_type::not_found;
  if (!missing && ec) {
    notice_ = "Cannot open " + p.string() + ": " + ec.message();
    return;
  }
  if (mode_ != BrowserMode::Save) {
    if (missing)
      notice_ = "No such file or folder: " + p.string();
    else
      choose({p});
    return;
  }
  // Saving: the folder part is where, the last part the name.
  if (!fs::is_directory(p.parent_path(), ec)) {
    notice_ = "No such folder: " + p.parent_path().string();
    return;
  }
  // The folder is read again only when it changes. The name set below has no "/", so save() does
  // not come back here.
  if (p.parent_path() != folder_) go(p.parent_path());
  name_ = p.filename().string();
  save();
}

void FileBrowserModel::accept() {
  notice_.clear();
  if (mode_ == BrowserMode::Save) {
    save();
    return;
  }
  std::vector<fs::path> files;
  // Selected folders are left out of the answer.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (selected_[i] && !row(i).folder) files.push_back(folder_ / row(i).name);
  if (!files.empty()) {
    if (mode_ == BrowserMode::Open) files.resize(1);
    choose(std::move(files));
  } else if (cursor_ && row(*cursor_).folder) {
    go(folder_ / row(*cursor_).name);
  } else {
    notice_ = mode_ == BrowserMode::OpenMany ? "Choose one or more files" : "Choose a file";
  }
}

void FileBrowserModel::save() {
  notice_.clear();
  if (name_.find('/') != std::string::npos) {
    // typePath() takes a view, so the text is copied before name_ is cleared.
    const std::string typed = name_;
    name_.clear();
    typePath(typed);
    return;
  }
  if (name_.empty() || name_ == "." || name_ == "..") {
    notice_ = "Type a name for the file";
    return;
  }
  const FileFilter& f = filters_[filter_];
  // With the ending ".stl", "part" becomes "part.stl", while "part.STL" already matches and stays.
  if (!f.endings.empty() && !matchesFilter(folded(name_))) name_ += f.endings.front();
  const fs::path target = folder_ / name_;
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) {
    name_.clear();
    go(target);
  } else if (status.type() == fs::file_type::not_found) {
    choose({target});
  } else if (fs::exists(status)) {
    // Nothing is chosen yet: the target waits for answerReplace().
    replace_ = target;
  } else {
    notice_ = "Cannot save as " + target.string() + ": " + ec.message();
  }
}

void FileBrowserModel::answerReplace(bool replace) {
  if (!replace_) return;
  if (replace) choose({*replace_});
  replace_.reset();
}

void FileBrowserModel::choose(std::vector<fs::path> files) {
  // The files are in place before the outcome says that there are any.
  chosen_ = std::move(files);
  outcome_ = Outcome::Chosen;
}

}  // namespace ombrix::ui::frame
