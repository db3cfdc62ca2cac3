// The file dialogs as the interface uses them: the desktop's answer when it gives one, and the
// built-in browser, driven through ImGui's input, when none does.
#include "ui/frame/FileChooser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Log.h"
#include "platform/fakes/FakeServices.h"
#include "support/TempDir.h"
#include "ui/kit/KitHarness.h"

namespace ombrix::ui::frame {
namespace {

namespace fs = std::filesystem;
using kit::test::KitHarness;
using Files = std::vector<fs::path>;

// Geometry of the card on the harness's 800 x 600 display (logical pixels at scale 1): the
// card is 760 x 540, centred; the first row's top is under the header, path row and captions.
constexpr float kFirstRowTop = 30 + 48 + 12 + 32 + 12 + 25;
ImVec2 rowCentre(int row) {
  return ImVec2(420, kFirstRowTop + 28 * static_cast<float>(row) + 14);
}

class FileChooserTest : public ::testing::Test {
 protected:
  FileChooserTest() {
    fs::create_directory(tmp.path() / "sub");
    std::ofstream(tmp.path() / "Fox.glb") << "glb";
    std::ofstream(tmp.path() / "Fox.png") << "png";
    std::ofstream(tmp.path() / "sub" / "Duck.glb") << "glb";
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    ::setenv("HOME", tmp.path().c_str(), 1);
  }
  ~FileChooserTest() override { ::setenv("HOME", savedHome_.c_str(), 1); }

  void frame() {
    harness.frame([this] { chooser.draw(); });
  }
  // Frames until the folder shown is read (on a thread of its own), as the window draws them.
  void settle() {
    for (int i = 0; i < 5000 && chooser.browserListing(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      frame();
    }
  }
  // A key as the window hands it over, then a frame.
  void key(BrowserKey k) {
    chooser.browser().keyPressed(k);
    frame();
    settle();
  }
  void click(ImVec2 at) {
    harness.click(at, [this] { chooser.draw(); });
    settle();
  }
  void waitForBrowser() {
    while (!chooser.browserOpen()) queue.drain();
    frame();
    settle();
  }

  std::string savedHome_;
  TempDir tmp;
  KitHarness harness;
  TaskQueue queue;
  FakeFileDialog desktop;
  OmbrixViewerStore store;
  FileChooser chooser{desktop, queue.poster(), store};
  const OpenFileOptions models{.title = "Open Model", .filters = {{"glTF Binary", {".glb"}}}};
};

TEST_F(FileChooserTest, TheDesktopsAnswerIsTakenAsItIsCancelIncluded) {
  desktop.picks.push_back({"/m/fox.glb"});
  desktop.picks.push_back({});
  for (const Files& expected : {Files{"/m/fox.glb"}, Files{}}) {
    std::optional<Files> picked;
    ASSERT_TRUE(chooser.open(models, [&](Files f) { picked = std::move(f); }));
    while (!picked) queue.drain();
    EXPECT_EQ(*picked, expected);
    EXPECT_FALSE(chooser.browserOpen());
  }
  EXPECT_TRUE(store.state().recentFolders->empty());
}

TEST_F(FileChooserTest, WithNoDesktopChooserTheBuiltInBrowserOpensAndChoosesByKeysAndClicks) {
  desktop.chooser = Chooser::None;
  LogCapture log;
  std::optional<Files> picked;
  ASSERT_TRUE(chooser.open(models, [&](Files f) { picked = std::move(f); }));
  waitForBrowser();
  EXPECT_TRUE(
      log.contains(LogLevel::Info, "File chooser: built-in (no desktop file chooser answered)"));
  EXPECT_FALSE(chooser.open(models, [](Files) { ADD_FAILURE() << "a second chooser opened"; }));
  FileBrowserModel& model = *chooser.browser().model();
  EXPECT_EQ(model.folder(), tmp.path());  // home, as nothing was chosen before
  ASSERT_EQ(model.rowCount(), 2u);        // sub, Fox.glb

  // A double click opens the folder, Backspace comes back, Down and Enter choose.
  click(rowCentre(0));
  click(rowCentre(0));
  EXPECT_EQ(model.folder(), tmp.path() / "sub");
  key(BrowserKey::Backspace);
  EXPECT_EQ(model.folder(), tmp.path());
  key(BrowserKey::Down);
  EXPECT_EQ(model.cursor(), 1u);
  key(BrowserKey::Enter);
  EXPECT_FALSE(chooser.browserOpen());
  EXPECT_FALSE(picked);  // handed over after the frame, through the queue
  queue.drain();
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, Files{tmp.path() / "Fox.glb"});
  EXPECT_EQ(*store.state().recentFolders, std::vector<std::string>{tmp.path().string()});

  // The next time starts in that folder; a path typed over the list goes to the path field,
  // and Enter there opens the file it names.
  picked.reset();
  ASSERT_TRUE(chooser.open(models, [&](Files f) { picked = std::move(f); }));
  waitForBrowser();
  EXPECT_EQ(chooser.browser().model()->folder(), tmp.path());
  ImGui::GetIO().AddInputCharactersUTF8((tmp.path() / "sub" / "Du").c_str());
  frame();
  ImGui::GetIO().AddInputCharactersUTF8("ck");  // before the field has the keyboard
  frame();
  frame();
  ImGui::GetIO().AddInputCharactersUTF8(".glb");  // in the field
  frame();
  key(BrowserKey::Enter);
  queue.drain();
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, Files{tmp.path() / "sub" / "Duck.glb"});

  // Escape cancels: no files.
  picked.reset();
  ASSERT_TRUE(chooser.open(models, [&](Files f) { picked = std::move(f); }));
  waitForBrowser();
  key(BrowserKey::Escape);
  queue.drain();
  ASSERT_TRUE(picked);
  EXPECT_TRUE(picked->empty());
}

TEST_F(FileChooserTest, ExportFallsBackToTheBrowserWithANameAndAReplaceQuestion) {
  desktop.chooser = Chooser::None;
  std::optional<std::optional<fs::path>> saved;
  ASSERT_TRUE(chooser.save(
      {.title = "Export", .suggestedName = "Fox.png", .filters = {{"PNG image", {".png"}}}},
      [&](std::optional<fs::path> p) { saved = std::move(p); }));
  waitForBrowser();
  FileBrowserModel& model = *chooser.browser().model();
  EXPECT_EQ(model.mode(), BrowserMode::Save);
  frame();  // the name field has the keys
  key(BrowserKey::Enter);
  ASSERT_TRUE(model.replaceQuestion());
  EXPECT_EQ(*model.replaceQuestion(), tmp.path() / "Fox.png");
  key(BrowserKey::Enter);  // Replace
  queue.drain();
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, tmp.path() / "Fox.png");
}

TEST_F(FileChooserTest, AHundredThousandRowsDrawOnlyWhatShows) {
  desktop.chooser = Chooser::None;
  int listings = 0;
  FileChooser big(desktop, queue.poster(), store, [&](const fs::path&) {
    ++listings;
    std::vector<FolderEntry> entries;
    for (int i = 0; i < 100000; ++i)
      entries.push_back({"model" + std::to_string(i) + ".glb", false, 1u << 20});
    return Result<std::vector<FolderEntry>>(std::move(entries));
  });
  ASSERT_TRUE(big.open(models, [](Files) {}));
  while (!big.browserOpen()) queue.drain();
  int vertices = 0;
  for (int i = 0; i < 3; ++i) {
    harness.frame([&] { big.draw(); });
    vertices = ImGui::GetDrawData()->TotalVtxCount;
    ImGui::GetIO().MouseWheel = -5;  // scrolls the list
    harness.pointer(rowCentre(3));
  }
  EXPECT_GT(vertices, 0);
  EXPECT_LT(vertices, 60000);  // a few dozen rows, not a hundred thousand
  EXPECT_EQ(listings, 1);
}

}  // namespace
}  // namespace ombrix::ui::frame
