#include "app/FileSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ViewportView.h"
#include "support/TempDir.h"

namespace ombrix::app {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(FileSet, SortsByLowerCaseEndingLaterFilesReplacingEarlierOnes) {
  struct Row {
    Paths files;
    std::optional<std::string> model, image, corrections;
    std::size_t others;
  };
  const Row rows[] = {
      {{"a/Fox.glb", "skin.png", "anim_times.json"}, "a/Fox.glb", "skin.png", "anim_times.json", 0},
      // Case never matters: the drop zone, the pickers and the render surface agree.
      {{"ROBOT.GLB", "skin.PNG", "ANIM.JSON"}, "ROBOT.GLB", "skin.PNG", "ANIM.JSON", 0},
      {{"one.glb", "two.gltf", "a.jpg", "b.jpeg"}, "two.gltf", "b.jpeg", std::nullopt, 0},
      {{"part.stl", "mesh.obj"}, "mesh.obj", std::nullopt, std::nullopt, 0},
      // Only a .json whose name says "anim" corrects clip lengths.
      {{"m.glb", "settings.json", "my_animation.json"},
       "m.glb",
       std::nullopt,
       "my_animation.json",
       1},
      {{"notes.txt", "image.webp"}, std::nullopt, std::nullopt, std::nullopt, 2},
      {{}, std::nullopt, std::nullopt, std::nullopt, 0},
  };
  for (const Row& row : rows) {
    const FileSet set = sortFiles(row.files);
    const auto text = [](const auto& p) { return p ? std::optional(p->string()) : std::nullopt; };
    const std::string what = row.files.empty() ? "(none)" : row.files.front().string();
    EXPECT_EQ(text(set.model), row.model) << what;
    EXPECT_EQ(text(set.image), row.image) << what;
    EXPECT_EQ(text(set.corrections), row.corrections) << what;
    EXPECT_EQ(set.others.size(), row.others) << what;
  }
}

TEST(FileSet, ASetThatLoadsNothingSaysWhy) {
  const std::tuple<Paths, bool, std::optional<std::string>> rows[] = {
      {{"Fox.glb"}, false, std::nullopt},
      {{"skin.png"}, true, std::nullopt},  // goes on the model shown
      {{"skin.png"}, false, "Cannot apply skin.png: no model is open"},
      {{"anim_times.json"}, true, "Cannot use anim_times.json on its own: open it with its model"},
      {{"notes.txt"}, true, "Cannot open notes.txt: not a 3D model or image"},
      {{"a.txt", "b.doc"}, false, "None of these files is a 3D model or image"},
  };
  for (const auto& [files, shown, why] : rows)
    EXPECT_EQ(whyNothingLoads(sortFiles(files), shown), why) << files.front();
}

TEST(FileSet, DropsFollowWhatTheViewportShows) {
  const std::tuple<Paths, bool, DropAction> rows[] = {
      {{"notes.txt", "Fox.glb"}, false, DropAction::OpenFirst},
      {{"MODEL.GLB", "skin.png", "x.txt"}, true, DropAction::LoadSet},
      {{"skin.PNG"}, true, DropAction::ApplyImage},
      {{"a.png", "b.png"}, true, DropAction::LoadSet},  // the set says why nothing loads
      {{"notes.txt"}, true, DropAction::LoadSet},
  };
  for (const auto& [files, shown, action] : rows)
    EXPECT_EQ(dropAction(files, shown), action) << files.front();
}

TEST(FileSet, ScreenshotsAreNamedAfterTheModel) {
  EXPECT_EQ(screenshotName("Robot.glb"), "Robot.png");
  EXPECT_EQ(screenshotName("Robot"), "Robot.png");
  EXPECT_EQ(screenshotName(""), "screenshot.png");
}

// A saver that keeps what it was given.
class MemorySaver final : public FileSaver {
 public:
  Result<std::filesystem::path> save(std::string_view name,
                                     std::span<const std::uint8_t>) override {
    names.emplace_back(name);
    return std::filesystem::path("/home/u/Downloads") / std::string(name);
  }
  std::vector<std::string> names;
};

// Files named on the command line, picked in a dialog, dropped or chosen from Recent Files go
// through the same file-set routine; without a render surface the core takes nothing, so the
// store shows what the routine did.
class FileSetTest : public ::testing::Test {
 protected:
  OmbrixViewerStore store;
  ui::CommandTable commands;
  EventBus events;
  MemorySaver saver;
  ViewportView view{store, commands, events, saver};
  std::filesystem::path fox = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models/Fox.glb";
};

TEST_F(FileSetTest, AMissingFileShowsTheErrorBannerAndOpensNothing) {
  view.loadFileSet({fox, "/nonexistent/anim_times.json"});
  EXPECT_EQ(store.state().error, "File not found: /nonexistent/anim_times.json");
  EXPECT_FALSE(view.hasFileSet());
  EXPECT_TRUE(store.state().recentFiles->empty());
}

TEST_F(FileSetTest, TheRequestsOpenSetsAndANewSetClearsTheLastMessage) {
  store.setError("Failed to load model");
  EXPECT_EQ(events.emit("openFiles", Paths{fox}), 1);
  EXPECT_FALSE(store.state().error);
  EXPECT_TRUE(view.hasFileSet());
  ASSERT_EQ(store.state().recentFiles->size(), 1u);
  EXPECT_EQ(store.state().recentFiles->front().path, fox.string());
  EXPECT_EQ(store.state().recentFiles->front().name, "Fox.glb");

  EXPECT_EQ(events.emit("openFile", std::filesystem::path(OMBRIX_CORPUS_DIR) / "README.md"), 1);
  EXPECT_EQ(store.state().error, "Cannot open README.md: not a 3D model or image");
  // Nobody else answers these; the screenshot waits for the engine.
  EXPECT_EQ(events.emit("reloadModel"), 1);
  EXPECT_EQ(events.emit("takeScreenshot"), 1);
  EXPECT_TRUE(saver.names.empty());
}

TEST_F(FileSetTest, AWelcomeDropOpensTheFirstFileOnly) {
  view.drop({std::filesystem::path(OMBRIX_CORPUS_DIR) / "README.md", fox});
  EXPECT_EQ(store.state().error, "Cannot open README.md: not a 3D model or image");
  EXPECT_FALSE(view.hasFileSet());
}

TEST_F(FileSetTest, EveryModelEndingGoesToTheLoaderWhateverItsCase) {
  // An STL written here: the set takes it as its model and the loader reads it.
  TempDir dir;
  const auto stl = dir.path() / "Part.STL";
  {
    std::ofstream out(stl);
    out << "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
           "   vertex 0 1 0\n  endloop\n endfacet\nendsolid part\n";
  }
  view.loadFileSet({stl});
  EXPECT_FALSE(store.state().error);
  EXPECT_TRUE(view.hasFileSet());
  ASSERT_EQ(store.state().recentFiles->size(), 1u);
  EXPECT_EQ(store.state().recentFiles->front().name, "Part.STL");
}

}  // namespace
}  // namespace ombrix::app
