// The built-in file browser's logic on real folders (and a fake lister for what a test folder
// cannot show: unreadable folders, listings of any size).
#include "ui/frame/FileBrowserModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "support/TempDir.h"

namespace ombrix::ui::frame {
namespace {

namespace fs = std::filesystem;
using Outcome = FileBrowserModel::Outcome;

const std::vector<FileFilter> kModels = {{"3D models", {".glb", ".gltf"}}};

void touch(const fs::path& p, std::size_t bytes = 0) {
  std::ofstream(p) << std::string(bytes, 'x');
}

std::vector<std::string> names(const FileBrowserModel& m) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < m.rowCount(); ++i) out.push_back(m.row(i).name);
  return out;
}

std::vector<std::size_t> selection(const FileBrowserModel& m) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < m.rowCount(); ++i)
    if (m.selected(i)) out.push_back(i);
  return out;
}

// A folder with mixed case, hidden entries, folders and files of several types.
class BrowserFolder : public ::testing::Test {
 protected:
  BrowserFolder() {
    for (const char* d : {"zeta", "Alpha", "beta", ".git"}) fs::create_directory(dir() / d);
    touch(dir() / "Fox.glb", 2048);
    touch(dir() / "apple.GLB", 10);
    touch(dir() / "box.gltf", 5);
    touch(dir() / "notes.txt", 1);
    touch(dir() / ".hidden.glb", 1);
    touch(dir() / "beta" / "inner.glb", 3);
  }
  const fs::path& dir() const { return tmp.path(); }
  TempDir tmp;
};

TEST_F(BrowserFolder, ListsFoldersFirstThenFilesOfTheFilterSortedWithoutCaseHiddenLeftOut) {
  FileBrowserModel m(BrowserMode::Open, kModels);
  m.go(dir());
  EXPECT_EQ(m.folder(), dir());
  EXPECT_TRUE(m.folderError().empty());
  EXPECT_EQ(names(m), (std::vector<std::string>{"Alpha", "beta", "zeta", "apple.GLB", "box.gltf",
                                                "Fox.glb"}));
  EXPECT_TRUE(m.row(0).folder);
  EXPECT_EQ(m.row(5).size, 2048u);

  // "All files" comes after the dialog's own filters.
  ASSERT_EQ(m.filters().size(), 2u);
  EXPECT_EQ(m.filters()[1].name, "All files");
  m.setFilter(1);
  EXPECT_EQ(names(m), (std::vector<std::string>{"Alpha", "beta", "zeta", "apple.GLB", "box.gltf",
                                                "Fox.glb", "notes.txt"}));
  m.setFilter(7);  // not a filter: nothing changes
  EXPECT_EQ(m.filter(), 1u);
}

TEST_F(BrowserFolder, KeysMoveOpenFoldersChooseFilesAndGoUp) {
  FileBrowserModel m(BrowserMode::Open, kModels);
  m.go(dir());
  EXPECT_EQ(m.cursor(), 0u);  // a fresh listing takes keys at once
  struct Step {
    BrowserKey key;
    std::size_t cursor;
  };
  const Step steps[] = {{BrowserKey::Down, 1}, {BrowserKey::Down, 2},   {BrowserKey::End, 5},
                        {BrowserKey::Down, 5}, {BrowserKey::PageUp, 2}, {BrowserKey::Up, 1},
                        {BrowserKey::Home, 0}, {BrowserKey::Up, 0},     {BrowserKey::PageDown, 3}};
  for (const Step& s : steps) {
    m.key(s.key, false, 3);
    EXPECT_EQ(m.cursor(), s.cursor);
    EXPECT_EQ(selection(m), std::vector<std::size_t>{s.cursor});
  }
  EXPECT_TRUE(m.takeCursorMoved());
  EXPECT_FALSE(m.takeCursorMoved());

  // Enter on a folder opens it; Backspace comes back with the cursor on it.
  m.key(BrowserKey::Home);
  m.key(BrowserKey::Down);
  m.key(BrowserKey::Enter);
  EXPECT_EQ(m.folder(), dir() / "beta");
  EXPECT_EQ(names(m), std::vector<std::string>{"inner.glb"});
  m.key(BrowserKey::Backspace);
  EXPECT_EQ(m.folder(), dir());
  EXPECT_EQ(m.cursor(), 1u);
  EXPECT_EQ(m.outcome(), Outcome::Browsing);

  // Enter on a file chooses it.
  m.key(BrowserKey::End);
  m.key(BrowserKey::Enter);
  EXPECT_EQ(m.outcome(), Outcome::Chosen);
  EXPECT_EQ(m.chosen(), std::vector<fs::path>{dir() / "Fox.glb"});

  FileBrowserModel cancelled(BrowserMode::Open, kModels);
  cancelled.go(dir());
  cancelled.key(BrowserKey::Escape);
  EXPECT_EQ(cancelled.outcome(), Outcome::Cancelled);

  // The root has no parent to go to.
  FileBrowserModel root(BrowserMode::Open, kModels, [](const fs::path&) {
    return Result<std::vector<FolderEntry>>(std::vector<FolderEntry>{});
  });
  root.go("/");
  root.up();
  EXPECT_EQ(root.folder(), fs::path("/"));
}

TEST_F(BrowserFolder, SeveralFilesWithCtrlAndShiftWhenTheDialogAsksForSeveral) {
  FileBrowserModel m(BrowserMode::OpenMany, kModels);
  m.go(dir());
  m.click(3, false, false);  // apple.GLB
  m.click(5, true, false);   // + Fox.glb
  EXPECT_EQ(selection(m), (std::vector<std::size_t>{3, 5}));
  m.click(5, true, false);  // - Fox.glb
  EXPECT_EQ(selection(m), std::vector<std::size_t>{3});
  m.click(1, false, false);
  m.click(4, false, true);  // beta .. box.gltf
  EXPECT_EQ(selection(m), (std::vector<std::size_t>{1, 2, 3, 4}));
  m.key(BrowserKey::Down, true);  // the run grows from the same anchor
  EXPECT_EQ(selection(m), (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(m.selectedFileCount(), 3u);
  m.accept();  // folders in the run are left out
  EXPECT_EQ(m.chosen(),
            (std::vector<fs::path>{dir() / "apple.GLB", dir() / "box.gltf", dir() / "Fox.glb"}));

  // Without several files asked for, Ctrl and Shift only move.
  FileBrowserModel one(BrowserMode::Open, kModels);
  one.go(dir());
  one.click(3, false, false);
  one.click(5, true, false);
  one.click(4, false, true);
  EXPECT_EQ(selection(one), std::vector<std::size_t>{4});
  one.click(0, false, false);
  one.accept();  // on a folder: into it
  EXPECT_EQ(one.folder(), dir() / "Alpha");
  one.accept();
  EXPECT_EQ(one.notice(), "Choose a file");
  EXPECT_EQ(one.outcome(), Outcome::Browsing);
}

TEST_F(BrowserFolder, TypeAheadFindsNamesAndOneLetterStepsThroughThem) {
  FileBrowserModel m(BrowserMode::Open, kModels);
  m.go(dir());
  m.typeAhead("b", 0);
  EXPECT_EQ(m.cursor(), 1u);  // beta
  m.typeAhead("b", 100);
  EXPECT_EQ(m.cursor(), 4u);  // box.gltf
  m.typeAhead("b", 200);
  EXPECT_EQ(m.cursor(), 1u);  // round again
  m.typeAhead("F", 3000);     // after a pause: a new search, case ignored
  EXPECT_EQ(m.cursor(), 5u);
  m.typeAhead("o", 3100);
  EXPECT_EQ(m.cursor(), 5u);  // "fo" still Fox.glb
  m.typeAhead("q", 3200);     // "foq": nothing, the cursor stays
  EXPECT_EQ(m.cursor(), 5u);
}

TEST_F(BrowserFolder, TypedPathsGoToFoldersAndChooseFiles) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::setenv("HOME", (dir() / "zeta").c_str(), 1);
  struct Case {
    std::string typed;
    fs::path folder;               // where the browser is afterwards
    std::vector<fs::path> chosen;  // what was chosen, if anything
    std::string notice;
  };
  const Case cases[] = {
      {(dir() / "beta").string(), dir() / "beta", {}, ""},
      {(dir() / "beta/").string() + "/", dir() / "beta", {}, ""},
      {"Alpha", dir() / "Alpha", {}, ""},
      {"beta/../zeta", dir() / "zeta", {}, ""},
      {"~", dir() / "zeta", {}, ""},
      {"~/../beta/inner.glb", dir(), {dir() / "beta/inner.glb"}, ""},
      {"notes.txt", dir(), {dir() / "notes.txt"}, ""},  // a typed name is taken as it is
      {"missing.glb", dir(), {}, "No such file or folder: " + (dir() / "missing.glb").string()},
      {"", dir(), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileBrowserModel m(BrowserMode::Open, kModels);
    m.go(dir());
    m.typePath(c.typed);
    EXPECT_EQ(m.folder(), c.folder);
    EXPECT_EQ(m.chosen(), c.chosen);
    EXPECT_EQ(m.outcome(), c.chosen.empty() ? Outcome::Browsing : Outcome::Chosen);
    EXPECT_EQ(m.notice(), c.notice);
  }
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(BrowserFolder, LinksThatLoopAreListedOnceAndNeverFollowedOnTheirOwn) {
  fs::create_directory_symlink(".", dir() / "self");
  fs::create_symlink(dir() / "b-link", dir() / "a-link");
  fs::create_symlink(dir() / "a-link", dir() / "b-link");
  fs::create_symlink(dir() / "nowhere", dir() / "dangling.glb");
  FileBrowserModel m(BrowserMode::Open, kModels);
  m.go(dir());
  m.setFilter(1);
  const auto shown = names(m);
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[2], "self");
  EXPECT_TRUE(m.row(2).folder);
  for (std::size_t i = 4; i < shown.size(); ++i) {
    if (shown[i] == "a-link" || shown[i] == "b-link" || shown[i] == "dangling.glb") {
      EXPECT_FALSE(m.row(i).folder) << shown[i];
      EXPECT_FALSE(m.row(i).size) << shown[i];
    }
  }
  // Going into the loop is one more listing of the same folder, as deep as the user goes.
  m.activate(2);
  m.activate(2);
  EXPECT_EQ(m.folder(), dir() / "self" / "self");
  EXPECT_EQ(m.rowCount(), shown.size());
  m.typePath("a-link");
  EXPECT_EQ(m.notice().rfind("Cannot open ", 0), 0u) << m.notice();
  EXPECT_EQ(m.outcome(), Outcome::Browsing);
}

TEST(FileBrowserModel, AFolderThatCannotBeReadShowsWhyAndStaysLeavable) {
  FileBrowserModel m(BrowserMode::Open, kModels, [](const fs::path& p) {
    if (p == "/locked") return Result<std::vector<FolderEntry>>::failure("Permission denied");
    if (p == "/huge") throw std::bad_alloc();
    return Result<std::vector<FolderEntry>>(std::vector<FolderEntry>{{"locked", true, {}}});
  });
  m.go("/locked");
  EXPECT_EQ(m.folderError(), "This folder cannot be read: Permission denied");
  EXPECT_EQ(m.rowCount(), 0u);
  m.key(BrowserKey::Down);
  m.key(BrowserKey::Enter);
  m.typeAhead("x", 0);
  EXPECT_EQ(m.outcome(), Outcome::Browsing);
  m.key(BrowserKey::Backspace);
  EXPECT_EQ(m.folder(), fs::path("/"));
  EXPECT_TRUE(m.folderError().empty());
  EXPECT_EQ(m.cursor(), 0u);  // on the folder we came from
  m.go("/huge");
  EXPECT_EQ(m.folderError().rfind("This folder cannot be read: ", 0), 0u);

  // The real lister on something that is not a folder.
  TempDir tmp;
  touch(tmp.path() / "file.glb");
  for (const fs::path& p : {tmp.path() / "file.glb", tmp.path() / "gone"}) {
    FileBrowserModel real(BrowserMode::Open, kModels);
    real.go(p);
    EXPECT_FALSE(real.folderError().empty()) << p;
    EXPECT_EQ(real.rowCount(), 0u);
  }
}

TEST(FileBrowserModel, InTheBackgroundAFolderThatNeverAnswersHoldsNothingUp) {
  // A folder's reading that answers only when the test lets it (a network folder).
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int started = 0;
  };
  auto gate = std::make_shared<Gate>();
  auto lister = [gate](const fs::path& p) {
    std::unique_lock lock(gate->mutex);
    ++gate->started;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->open; });
    if (p == "/net")
      return Result<std::vector<FolderEntry>>(
          std::vector<FolderEntry>{{"aaa", true, {}}, {"other", true, {}}});
    return Result<std::vector<FolderEntry>>(
        std::vector<FolderEntry>{{p.filename().string() + "-sub", true, {}}, {"a.glb", false, 1}});
  };
  auto waitFor = [&](int listings) {
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [&] { return gate->started >= listings; });
  };
  {
    FileBrowserModel m(BrowserMode::Open, kModels, lister, true);
    m.go("/net/slow");
    EXPECT_TRUE(m.listing());
    EXPECT_EQ(m.rowCount(), 0u);
    EXPECT_FALSE(m.poll());
    // Left before it answered: its listing is thrown away, the next folder's shows.
    m.go("/net/other");
    waitFor(2);
    {
      const std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->changed.notify_all();
    for (int i = 0; i < 5000 && !m.poll(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(m.listing());
    ASSERT_EQ(m.rowCount(), 2u);
    EXPECT_EQ(m.row(0).name, "other-sub");
    // Up a folder: the cursor lands on the one we came from once the parent is read.
    m.up();
    for (int i = 0; i < 5000 && !m.poll(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m.folder(), fs::path("/net"));
    ASSERT_EQ(m.rowCount(), 2u);
    EXPECT_EQ(m.cursor(), 1u);
  }
  // A model closed while a reading never answers: nothing waits for it.
  {
    const std::lock_guard lock(gate->mutex);
    gate->open = false;
  }
  {
    FileBrowserModel m(BrowserMode::Open, kModels, lister, true);
    m.go("/net/hung");
  }
  {
    const std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->changed.notify_all();
}

TEST(FileBrowserModel, AHundredThousandEntriesAreListedOnceAndStayQuick) {
  int listings = 0;
  FileBrowserModel m(BrowserMode::Open, kModels, [&](const fs::path&) {
    ++listings;
    std::vector<FolderEntry> entries;
    for (int i = 100000; i-- > 0;)
      entries.push_back({"file" + std::to_string(i) + (i % 2 ? ".glb" : ".bin"), false, 1});
    entries.push_back({"Sub", true, {}});
    return Result<std::vector<FolderEntry>>(std::move(entries));
  });
  m.go("/big");
  EXPECT_EQ(m.rowCount(), 50001u);
  EXPECT_EQ(m.row(0).name, "Sub");
  EXPECT_EQ(m.row(1).name, "file1.glb");
  m.typeAhead("file9999", 0);
  EXPECT_EQ(m.row(*m.cursor()).name, "file9999.glb");
  m.setFilter(1);
  EXPECT_EQ(m.rowCount(), 100001u);
  for (int i = 0; i < 1000; ++i) m.key(BrowserKey::Down);
  EXPECT_EQ(listings, 1);
}

TEST_F(BrowserFolder, SavingAddsTheEndingAndAsksBeforeReplacing) {
  const std::vector<FileFilter> png = {{"PNG image", {".png"}}};
  touch(dir() / "view.png", 4);
  struct Case {
    std::string name;
    std::optional<bool> replace;  // the answer to the question, when one is asked
    std::vector<fs::path> chosen;
    std::string notice;
  };
  const Case cases[] = {
      {"shot", {}, {dir() / "shot.png"}, ""},
      {"Shot.PNG", {}, {dir() / "Shot.PNG"}, ""},
      {"view", false, {}, ""},
      {"view.png", true, {dir() / "view.png"}, ""},
      {"", {}, {}, "Type a name for the file"},
      {"..", {}, {}, "Type a name for the file"},
      {"beta/deep.png", {}, {dir() / "beta" / "deep.png"}, ""},
      {"nowhere/deep.png", {}, {}, "No such folder: " + (dir() / "nowhere").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBrowserModel m(BrowserMode::Save, png);
    m.go(dir());
    EXPECT_FALSE(m.cursor());  // a save starts from its name
    m.setName(c.name);
    m.key(BrowserKey::Enter);
    EXPECT_EQ(m.replaceQuestion().has_value(), c.replace.has_value());
    if (c.replace) {
      EXPECT_EQ(*m.replaceQuestion(), dir() / "view.png");
      m.answerReplace(*c.replace);
    }
    EXPECT_EQ(m.chosen(), c.chosen);
    EXPECT_EQ(m.notice(), c.notice);
  }

  // A file's row gives its name; Escape steps out of the question before it cancels.
  FileBrowserModel m(BrowserMode::Save, png);
  m.go(dir());
  const auto shown = names(m);
  const auto at = std::find(shown.begin(), shown.end(), "view.png") - shown.begin();
  m.click(static_cast<std::size_t>(at), false, false);
  EXPECT_EQ(m.name(), "view.png");
  m.accept();
  ASSERT_TRUE(m.replaceQuestion());
  m.key(BrowserKey::Escape);
  EXPECT_FALSE(m.replaceQuestion());
  EXPECT_EQ(m.outcome(), Outcome::Browsing);
  m.key(BrowserKey::Escape);
  EXPECT_EQ(m.outcome(), Outcome::Cancelled);

  // A name that is a folder goes into it.
  FileBrowserModel into(BrowserMode::Save, png);
  into.go(dir());
  into.setFilter(1);
  into.setName("beta");
  into.accept();
  EXPECT_EQ(into.folder(), dir() / "beta");
}

TEST(FileBrowserModel, FileSizesReadShort) {
  const std::pair<std::uintmax_t, const char*> cases[] = {{0, "0 B"},
                                                          {1023, "1023 B"},
                                                          {1024, "1.0 KB"},
                                                          {1536, "1.5 KB"},
                                                          {10 * 1024, "10 KB"},
                                                          {5u << 20, "5.0 MB"},
                                                          {3ull << 30, "3.0 GB"},
                                                          {~std::uintmax_t{0}, "16384 PB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatFileSize(bytes), text) << bytes;
}

}  // namespace
}  // namespace ombrix::ui::frame
