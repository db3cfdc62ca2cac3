#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_EQ(store.state().error, "No .glb model or image among the files");
  EXPECT_FALSE(view.hasFileSet());
}

}  // namespace
}  // namespace ombrix::app
