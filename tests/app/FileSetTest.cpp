#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ViewportView.h"

namespace ombrix::app {
namespace {

// Files named on the command line, picked in a dialog or chosen from Recent Files go through
// the same file-set routine; without a render surface the core takes nothing, so the store
// shows what the routine did.
class FileSetTest : public ::testing::Test {
 protected:
  OmbrixViewerStore store;
  ui::CommandTable commands;
  ViewportView view{store, commands};
  std::filesystem::path fox = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models/Fox.glb";
};

TEST_F(FileSetTest, AMissingFileShowsTheErrorBannerAndOpensNothing) {
  view.openFileSet({fox, "/nonexistent/anim_times.json"});
  EXPECT_EQ(store.state().error, "File not found: /nonexistent/anim_times.json");
  EXPECT_FALSE(view.hasFileSet());
  EXPECT_TRUE(store.state().recentFiles->empty());
}

TEST_F(FileSetTest, TheModelOfASetIsRememberedForReloadAndRecentFiles) {
  view.openFileSet({fox});
  EXPECT_FALSE(store.state().error);
  EXPECT_TRUE(view.hasFileSet());
  ASSERT_EQ(store.state().recentFiles->size(), 1u);
  EXPECT_EQ(store.state().recentFiles->front().path, fox.string());
  EXPECT_EQ(store.state().recentFiles->front().name, "Fox.glb");
}

TEST_F(FileSetTest, ASetWithoutModelOrImageIsRefused) {
  view.openFileSet({std::filesystem::path(OMBRIX_CORPUS_DIR) / "README.md"});
  EXPECT_EQ(store.state().error, "No model or image among the files");
  EXPECT_FALSE(view.hasFileSet());
}

TEST_F(FileSetTest, EveryModelEndingGoesToTheLoaderWhateverItsCase) {
  // An STL written here: the set takes it as its model and the loader reads it.
  const auto dir = std::filesystem::temp_directory_path() / "ombrix-fileset-endings";
  std::filesystem::create_directories(dir);
  const auto stl = dir / "Part.STL";
  {
    std::ofstream out(stl);
    out << "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
           "   vertex 0 1 0\n  endloop\n endfacet\nendsolid part\n";
  }
  view.openFileSet({stl});
  EXPECT_FALSE(store.state().error);
  EXPECT_TRUE(view.hasFileSet());
  ASSERT_EQ(store.state().recentFiles->size(), 1u);
  EXPECT_EQ(store.state().recentFiles->front().name, "Part.STL");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ombrix::app
