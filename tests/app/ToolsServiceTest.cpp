// The Tools tab's requests carried out on a headless 3D view: a request handled while a frame is
// drawn changes what the tab must show, so the window keeps asking for frames until one has
// begun with the new state ("Stop Recording" must not stay on screen after the stop).
#include "app/ToolsService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "FinishLoad.h"
#include "engine/gl/EglHeadless.h"
#include "platform/fakes/FakeServices.h"
#include "support/TempDir.h"

namespace ombrix::app {
namespace {

TEST(ToolsServiceTest, AChangedStateAsksForFramesUntilOneBeginsWithIt) {
  auto context = engine::gl::EglHeadless::create();
  if (!context) GTEST_SKIP() << context.error();
  OmbrixViewerStore store;
  ui::CommandTable commands;
  EventBus events;
  TempDir dir;
  FakeProcessLauncher launcher;
  DownloadsSaver saver(launcher, dir.path());
  ViewportView view(store, commands, events, saver);
  ToolsService tools(store, view, saver, commands);
  ASSERT_TRUE(view.render(96, 64).id) << "the engine did not start";
  view.loadFileSet({std::filesystem::path(OMBRIX_CORPUS_DIR) / "models/BoxInterleaved.glb"});
  ASSERT_TRUE(finishLoad(view, store, 96, 64)) << "the box did not load";
  tools.frame();
  EXPECT_FALSE(tools.busy()) << "nothing runs and nothing changed";

  // A refused capture: its message waits for a frame.
  tools.takeScreenshot({.width = 8});
  EXPECT_TRUE(tools.status().screenshotFailed);
  EXPECT_TRUE(tools.busy());
  EXPECT_TRUE(tools.frame()) << "the frame that shows it says so";
  EXPECT_FALSE(tools.busy());
  EXPECT_FALSE(tools.frame());

  // A recording stopped in the middle of a frame: no file, and frames until the tab shows it.
  tools.startRecording({.duration = 1, .fps = 24, .width = 64, .height = 48});
  ASSERT_TRUE(tools.status().recording) << tools.status().videoMessage;
  tools.frame();
  tools.stopRecording();
  EXPECT_FALSE(tools.status().recording);
  EXPECT_TRUE(tools.busy()) << "the stop would stay unseen";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the partial video was kept";
  EXPECT_TRUE(tools.frame());
  EXPECT_FALSE(tools.busy());

  // A whole recording runs on the tools' frames alone: the 3D view is never asked to redraw.
  for (int i = 0; i < 20 && view.needsFrame(); ++i) view.render(96, 64);
  ASSERT_FALSE(view.needsFrame());
  tools.startRecording({.duration = 1, .fps = 24, .width = 64, .height = 48});
  for (int i = 0; i < 5000 && tools.status().recording; ++i) {
    tools.frame();
    ASSERT_FALSE(view.needsFrame()) << "frame " << tools.status().framesDone;
    EXPECT_LE(tools.status().framesDone, tools.status().framesTotal);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the encoder's turn
  }
  ASSERT_FALSE(tools.status().recording);
  EXPECT_FALSE(tools.status().videoFailed) << tools.status().videoMessage;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "BoxInterleaved.webm"));
}

}  // namespace
}  // namespace ombrix::app
