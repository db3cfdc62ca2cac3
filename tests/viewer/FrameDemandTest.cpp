// When the viewer core asks for a frame: a table of what happens on screen against
// needsFrame(), right after the event and after drawing on.
#include <gtest/gtest.h>

#include <functional>

#include "engine/gl/EglHeadless.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

InputFile corpusFile(const std::string& name) {
  InputFile f;
  f.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / name;
  f.name = name;
  return f;
}

// Keeps one viewer on the Fox model and steps its clock by hand. The clips callback copies the
// list into clips_, which gives the tests the group handles they later read or play directly.
class FrameDemandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    core_ = std::make_unique<ViewerCore>(
        ViewerCallbacks{{}, {}, [this](const std::vector<AnimationClip>& c) { clips_ = c; }, {}});
    EXPECT_FALSE(core_->needsFrame());  // no scene yet: nothing to draw
    ASSERT_TRUE(core_->attachSurface(64, 48));
    EXPECT_TRUE(core_->needsFrame());  // the first frame
    core_->loadModel(corpusFile("Fox.glb"));
    core_->waitForIdle();
    // The tests index clips 1 and 2, so a shorter list has to stop them here.
    ASSERT_EQ(clips_.size(), 3u);
  }

  // Draws the way the window does, while frames are asked for; false if they never stop.
  bool settle(int limit = 2000) {
    // Frames are 16 ms apart on the viewer's clock, so the default limit covers 32 seconds of it
    // without any real waiting.
    for (int i = 0; i < limit; ++i) {
      if (!core_->needsFrame()) return true;
      core_->renderFrame(now_ += 16);
    }
    // Asks once more, so coming to rest on the very last allowed frame still counts.
    return !core_->needsFrame();
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  std::unique_ptr<ViewerCore> core_;
  std::vector<AnimationClip> clips_;
  double now_ = 0;
};

TEST_F(FrameDemandTest, AFrameIsDueExactlyWhileSomethingMovesOrChanged) {
  // One case: the event, whether a frame is due before anything is drawn, whether the demand goes
  // on, and how to end a state that would otherwise last.
  struct Row {
    const char* what;
    std::function<void()> event;
    bool dueAtOnce;
    bool keepsMoving;  // else it comes to rest within a hundred frames
    std::function<void()> end = [] {};
  };
  ViewerCore& c = *core_;
  // The rows run in order on the same viewer and build on each other: resizing to the same size
  // asks for nothing only because the row before already set 80 x 48.
  const Row rows[] = {
      {"nothing", [] {}, false, false},
      {"resize", [&] { c.resize(80, 48); }, true, false},
      {"resize to the same size", [&] { c.resize(80, 48); }, false, false},
      {"grid", [&] { c.toggleGrid(false); }, true, false},
      {"wireframe", [&] { c.toggleWireframe(true); }, true, false},
      {"environment", [&] { c.setEnvironment("studio"); }, true, false},
      {"unknown environment", [&] { c.setEnvironment("sunset"); }, false, false},
      {"requested by a controller", [&] { c.requestFrame(); }, true, false},
      {"reset view", [&] { c.resetCamera(); }, true, false},
      {"wheel: inertia dies away", [&] { c.wheel(200); }, true, false},
      {"drag: inertia dies away",
       [&] {
         c.pointerDown(PointerButton::Left, 10, 10, false);
         c.pointerMove(40, 20);
         c.pointerUp(PointerButton::Left);
       },
       true, false},
      {"button held still", [&] { c.pointerDown(PointerButton::Right, 5, 5, false); }, false, false,
       [&] { c.pointerUp(PointerButton::Right); }},
      {"arrow key held, surface focused",
       [&] {
         c.setFocused(true);
         c.setKeys({.left = true});
       },
       true, true, [&] { c.setKeys({}); }},
      {"arrow key held, surface not focused",
       [&] {
         // Focus stays off for the rows after this one, which do not depend on it.
         c.setFocused(false);
         c.setKeys({.left = true});
       },
       false, false, [&] { c.setKeys({}); }},
      {"auto-rotation", [&] { c.setAutoRotate(true); }, true, true,
       [&] { c.setAutoRotate(false); }},
      {"clip playing", [&] { c.playAnimation(1, true); }, true, true,
       [&] { c.playAnimation(1, false); }},
      {"clip moved through the store's handle", [&] { clips_[2].group->play(Repeat::Loop, false); },
       true, true, [&] { clips_[2].group->stop(); }},
      {"texture being read (not an image: it fails and changes nothing)",
       [&] { c.applyTexture(corpusFile("Fox.glb")); }, true, false},
      {"load", [&] { c.loadModel(corpusFile("BoxVertexColors.glb")); }, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Whatever the previous row left in motion must die away first, or its frames would be taken
    // for this row's.
    ASSERT_TRUE(settle());
    row.event();
    EXPECT_EQ(core_->needsFrame(), row.dueAtOnce);
    if (row.keepsMoving) {
      for (int i = 0; i < 5; ++i) core_->renderFrame(now_ += 16);
      EXPECT_TRUE(core_->needsFrame());
    } else {
      // Reading a texture or model goes on outside the frames, so it has to finish before the
      // hundred frames are counted.
      core_->waitForIdle();
      EXPECT_TRUE(settle(100)) << "still asks for frames after a hundred";
    }
    // Releases keys, buttons and clips; without it the next row's settle() would not come to rest.
    row.end();
  }
  EXPECT_TRUE(settle());
}

TEST_F(FrameDemandTest, TimeThatPassedWhileNothingMovedIsNotPlayedBack) {
  ASSERT_TRUE(settle());
  now_ += 60000;  // a minute without frames
  core_->playAnimation(1, true);
  // Drawn at the same moment the clip is started, this frame gives the clock its starting point,
  // and the position is read after it.
  core_->renderFrame(now_);
  const double start = *clips_[1].group->currentFrame();
  core_->renderFrame(now_ += 100);  // from here the clip advances with the clock
  // 100 ms at 60 frames a second is 6 frames; the minute before must add nothing to that.
  EXPECT_NEAR(*clips_[1].group->currentFrame() - start, 6.0, 1e-6);  // 0.1 s at 60 frames
}

}  // namespace
}  // namespace ombrix
