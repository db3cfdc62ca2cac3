// The viewer core on a headless context with real corpus files: the report order of a load,
// framing, failures, textures, screenshots and camera input.
#include "viewer/ViewerCore.h"

#include <gtest/gtest.h>

#include <numbers>
#include <thread>

#include "engine/GlbBuilder.h"
#include "engine/InjectedFaults.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/PngEncoder.h"
#include "platform/Log.h"

namespace ombrix {
namespace {

// Runs the viewer core through loading, drawing, input and animation, using corpus files and bytes
// built in memory. Loads are asynchronous: a test starts one, then calls finish(), which waits for
// the work and draws a frame. The callbacks append each report to events_ as text, so a test can
// compare whole sequences and clears the list between loads. Frame times are passed in by the
// tests, mostly from now_ in steps of 16. attach() is separate from SetUp, and until it is called
// the core has no scene.
const std::filesystem::path kCorpus = OMBRIX_CORPUS_DIR;

// Names a file below the corpus directory without opening it, so a missing one shows up only as a
// load error. The name is the last path component: "models/Fox.glb" becomes "Fox.glb", the form
// that error messages use.
InputFile corpusFile(const std::string& relative) {
  InputFile f;
  f.path = kCorpus / relative;
  f.name = f.path.filename().string();
  return f;
}

// Makes an input whose content is already in memory; the path stays empty. The bytes are held as
// shared const data, so copies of the InputFile share one buffer.
InputFile memoryFile(std::string name, std::vector<std::uint8_t> bytes) {
  InputFile f;
  f.name = std::move(name);
  f.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return f;
}

// The GL context is declared before the core, so the core is destroyed first, while the context
// still exists.
class ViewerCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    ViewerCallbacks cb;
    // "loaded" marks the end of loading, not success: it also follows an error or a cancelled
    // load.
    cb.onLoadingChange = [this](bool v) { events_.push_back(v ? "loading" : "loaded"); };
    cb.onModelLoaded = [this](const ModelInfo& info) {
      events_.push_back("model");
      info_ = info;
    };
    cb.onAnimationsLoaded = [this](const std::vector<AnimationClip>&) {
      events_.push_back("animations");
    };
    cb.onError = [this](const std::string& m) { events_.push_back("error: " + m); };
    // The callbacks are handed over at construction, so they must all be filled in by this point.
    core_ = std::make_unique<ViewerCore>(cb);
  }

  void attach() { ASSERT_TRUE(core_->attachSurface(160, 100)); }
  // waitForIdle() lets the background work end, and the frame after it gives the core a chance to
  // show the result. Tests that watch an upload in progress draw their own frames instead.
  void finish() {
    core_->waitForIdle();
    core_->renderFrame(now_ += 16);
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  std::unique_ptr<ViewerCore> core_;
  std::vector<std::string> events_;
  std::optional<ModelInfo> info_;
  double now_ = 0;
};

// Without attach() there is no scene. Requests made now must neither crash nor report anything,
// not even a "loading" event.
TEST_F(ViewerCoreTest, NothingHappensBeforeTheSceneExists) {
  core_->loadModel(corpusFile("models/Fox.glb"));
  core_->applyTexture(corpusFile("models/Fox.glb"));
  core_->resetCamera();
  core_->toggleGrid(false);
  EXPECT_FALSE(core_->takeScreenshot());
  EXPECT_FALSE(core_->isEngineReady());
  EXPECT_TRUE(events_.empty());
}

TEST_F(ViewerCoreTest, LoadReportsInOrderFramesTheModelAndCountsIt) {
  attach();
  EXPECT_TRUE(core_->isEngineReady());
  EXPECT_FALSE(core_->isVulkan());
  EXPECT_STREQ(core_->backendName(), "OpenGL");
  // The capture has to exist before the load starts, or the scaling line would be missed.
  LogCapture log;
  core_->loadModel(corpusFile("models/DamagedHelmet.glb"));
  finish();
  EXPECT_EQ(events_, (std::vector<std::string>{"loading", "model", "animations", "loaded"}));
  ASSERT_TRUE(info_);
  EXPECT_EQ(info_->name, "DamagedHelmet");
  EXPECT_EQ(info_->path, "DamagedHelmet.glb");
  EXPECT_EQ(info_->meshCount, 1);
  EXPECT_EQ(info_->totalVertices, 14556);
  EXPECT_EQ(info_->totalTriangles, 15452);
  // The model is scaled so that its size becomes 3: 2.00 x 1.500. The checks below expect the
  // camera at radius 6, twice that size, with limits of 1 and 30.
  EXPECT_TRUE(log.contains(LogLevel::Info, "Model original size: 2.00, scaling by 1.500"));
  ASSERT_TRUE(core_->outline());
  EXPECT_EQ(core_->outline()->nodes().front().id, "root");

  const auto* cam = core_->camera();
  EXPECT_EQ(cam->radius, 6);
  EXPECT_EQ(cam->lowerRadiusLimit, 1);
  EXPECT_EQ(cam->upperRadiusLimit, 30);
  // Copied by value, because cam points at the live camera and its target may change below.
  const glm::dvec3 target = cam->target;

  // For a model of one mesh, reset view gives the framing of the load.
  core_->pointerDown(PointerButton::Left, 0, 0, false);
  core_->pointerMove(80, 0);
  core_->pointerUp(PointerButton::Left);
  core_->wheel(400);
  // A hundred frames of 16 let the drag and wheel motion run out, so leftover inertia cannot
  // disturb the reset.
  for (int i = 0; i < 100; ++i) core_->renderFrame(now_ += 16);
  // These two assertions make sure that the camera really left its framing; otherwise the reset
  // could pass by doing nothing.
  ASSERT_GT(std::abs(cam->alpha - std::numbers::pi / 4), 0.1);
  ASSERT_GT(cam->radius, 7);
  // The reset takes effect at once: no frame is drawn before the checks.
  core_->resetCamera();
  EXPECT_DOUBLE_EQ(cam->alpha, std::numbers::pi / 4);
  EXPECT_NEAR(cam->radius, 6, 1e-4);
  EXPECT_NEAR(glm::distance(cam->target, target), 0, 1e-5);
}

TEST_F(ViewerCoreTest, FailedLoadReportsTheErrorBeforeTheEndAndLeavesNoModel) {
  attach();
  // A good model is loaded first, so the empty mesh list after the failure shows that the old
  // model was removed too.
  core_->loadModel(corpusFile("models/Fox.glb"));
  finish();
  events_.clear();
  LogCapture log;
  // Twelve bytes that form a GLB header only: the magic, version 2 and a little-endian total
  // length of 200. The declared length exceeds the data, so parsing must fail.
  core_->loadModel(memoryFile("broken.glb", {'g', 'l', 'T', 'F', 2, 0, 0, 0, 200, 0, 0, 0}));
  finish();
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0], "loading");
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the message free.
  EXPECT_EQ(events_[1].rfind("error: ", 0), 0u) << events_[1];
  EXPECT_EQ(events_[2], "loaded");
  EXPECT_TRUE(core_->meshes().empty());
  EXPECT_FALSE(core_->outline());
  ASSERT_EQ(log.texts(LogLevel::Error).size(), 1u);
  EXPECT_EQ(log.texts(LogLevel::Error)[0].rfind("Error loading model: ", 0), 0u);

  events_.clear();
  core_->loadModel(corpusFile("models/does-not-exist.glb"));
  finish();
  EXPECT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[1].rfind("error: Cannot read does-not-exist.glb", 0), 0u) << events_[1];
}

TEST_F(ViewerCoreTest, AppliedTextureGoesOnEveryMaterialAndIsLogged) {
  attach();
  {
    // The capture lives in its own block, so its lines stay apart from those of the capture made
    // later in the test. The warning is there without finish(), so it is written by the call
    // itself.
    LogCapture log;
    core_->applyTexture(corpusFile("models/Fox.glb"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "No meshes loaded to apply texture to"));
  }
  core_->loadModel(corpusFile("models/AlphaBlend.glb"));
  finish();
  // A 2 x 2 PNG made on the fly.
  const std::vector<std::uint8_t> pixels(2 * 2 * 4, 200);
  auto png = engine::gl::encodePng(pixels, 2, 2);
  ASSERT_TRUE(png);
  LogCapture log;
  // Keeps the outline from before the texture, to compare with the one the core hands out
  // afterwards.
  const auto before = core_->outline();
  core_->applyTexture(memoryFile("checker.png", *png));
  finish();
  // The outline is replaced, not changed: holders of the old one keep what they read.
  ASSERT_NE(core_->outline(), before);
  for (const auto& m : core_->outline()->materials()) {
    ASSERT_TRUE(m.baseColorTexture) << m.name;
    EXPECT_EQ(m.baseColorTexture->name, "checker.png");
  }
  // The info lines come as one opening line, then lines for the materials, then the total. That is
  // why the first, second and last are checked by position.
  const auto lines = log.texts(LogLevel::Info);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "Applying texture: checker.png (flip: true)");
  EXPECT_EQ(lines.back(),
            "Texture applied to " + std::to_string(core_->meshes().size()) + " materials");
  EXPECT_EQ(lines[1].rfind("  Applied to PBR material: ", 0), 0u);

  events_.clear();
  // Nine bytes of text under a .png name: the content decides, so decoding fails although the
  // extension fits.
  core_->applyTexture(memoryFile("notes.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm'}));
  finish();
  ASSERT_EQ(events_.size(), 1u);  // the user hears of it; no loading change
  EXPECT_EQ(events_[0].rfind("error: notes.png", 0), 0u) << events_[0];
}

TEST_F(ViewerCoreTest, ScreenshotIsAPngOfTheRenderSize) {
  attach();
  core_->resize(0, 0);  // unknown size: 100 x 100
  core_->renderFrame(0);
  auto png = core_->takeScreenshot();
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ((*png)[1], 'P');
  // PNG stores numbers big-endian. The width starts at byte 16, after the 8-byte signature, the
  // 4-byte chunk length and the 4-byte "IHDR" type; the height follows at byte 20. The size check
  // above keeps these reads in range.
  auto be32 = [&](std::size_t at) {
    return ((*png)[at] << 24) | ((*png)[at + 1] << 16) | ((*png)[at + 2] << 8) | (*png)[at + 3];
  };
  EXPECT_EQ(be32(16), 100);
  EXPECT_EQ(be32(20), 100);
}

TEST_F(ViewerCoreTest, FrameTextureHasTheRenderSizeAndTheSceneColour) {
  // Before a surface exists the frame texture has id 0, and the blurred one comes back as an error
  // instead of a texture.
  EXPECT_EQ(core_->frameTexture().id, 0u);
  EXPECT_FALSE(core_->blurredFrameTexture());
  attach();
  // With neither grid nor model, the pixel read near the middle below can only be the background
  // colour.
  core_->toggleGrid(false);
  // Odd sizes on both sides show that the frame is not rounded. They also fix the quarter size
  // checked at the end: 301 / 4 gives 75 and 157 / 4 gives 39, both rounded down.
  core_->resize(301, 157);  // drawable pixels of a viewport region
  core_->renderFrame(now_ += 16);
  const engine::gl::FrameTexture frame = core_->frameTexture();
  ASSERT_NE(frame.id, 0u);
  EXPECT_EQ(std::make_pair(frame.width, frame.height), std::make_pair(301, 157));
  // Read as the interface holds it: only the texture's id.
  engine::gl::GlFramebuffer fb = engine::gl::GlFramebuffer::create();
  glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.id, 0);
  std::uint8_t px[4] = {};
  glReadPixels(150, 80, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // Binds the default framebuffer again, so the blur below does not start with the test's
  // framebuffer bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(std::make_tuple(px[0], px[1], px[2], px[3]), std::make_tuple(10, 10, 11, 255));
  auto blurred = core_->blurredFrameTexture();
  ASSERT_TRUE(blurred) << blurred.error();
  // The backdrop's 12 px blur is made at a quarter of the frame's size.
  EXPECT_EQ(std::make_pair(blurred->width, blurred->height), std::make_pair(75, 39));
}

// The window copies an opaque frame in place of blending it: every pixel must then be opaque,
// translucent materials over the background included.
TEST_F(ViewerCoreTest, AnOpaqueBackgroundGivesAFrameOpaqueInEveryPixel) {
  attach();
  core_->loadModel(corpusFile("models/AlphaBlend.glb"));
  finish();
  ASSERT_TRUE(core_->frameOpaque());
  const engine::gl::FrameTexture frame = core_->frameTexture();
  std::vector<std::uint8_t> px(static_cast<std::size_t>(frame.width * frame.height * 4));
  glBindFramebuffer(GL_FRAMEBUFFER, core_->frameReadFramebuffer());
  glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::size_t translucent = 0, coloured = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    translucent += px[i + 3] != 255;
    // The background is about 10 in each channel, so a channel above 40 means that something was
    // drawn there.
    coloured += px[i] > 40 || px[i + 1] > 40 || px[i + 2] > 40;
  }
  // px.size() / 4 is the number of pixels, and a twentieth of them must be coloured: 800 of the
  // 16000 in a 160 x 100 frame. Without this, an empty frame would pass the opacity check.
  EXPECT_GT(coloured, px.size() / 4 / 20) << "the model is not in the frame";
  EXPECT_EQ(translucent, 0u);

  // The answer follows the clear colour's alpha at once, without a new frame.
  core_->setClearColor(glm::vec4(0, 0, 0, 0));
  EXPECT_FALSE(core_->frameOpaque());
}

TEST_F(ViewerCoreTest, PointerWheelAndKeysMoveTheCamera) {
  attach();
  core_->loadModel(corpusFile("models/Fox.glb"));
  finish();
  const auto* cam = core_->camera();
  const double alpha0 = cam->alpha;
  core_->pointerDown(PointerButton::Left, 10, 10, false);
  // Fifty pixels to the right turn alpha by -0.5, that is 0.01 radians a pixel, once the inertia
  // has run out. Hence the hundred frames before the check.
  core_->pointerMove(60, 10);
  core_->pointerUp(PointerButton::Left);
  for (int i = 0; i < 100; ++i) core_->renderFrame(now_ += 16);
  EXPECT_NEAR(cam->alpha, alpha0 - 0.5, 0.01);

  const glm::dvec3 target0 = cam->target;
  // With Ctrl held, the left button pans: the target moves and alpha keeps its value from the drag
  // before.
  core_->pointerDown(PointerButton::Left, 0, 0, /*ctrl=*/true);
  core_->pointerMove(0, 50);
  core_->pointerUp(PointerButton::Left);
  for (int i = 0; i < 100; ++i) core_->renderFrame(now_ += 16);
  EXPECT_GT(glm::distance(cam->target, target0), 0.4);
  EXPECT_NEAR(cam->alpha, alpha0 - 0.5, 0.01);  // panning does not orbit

  core_->wheel(-40 * 1000);  // far in: stops at the limit a load sets
  for (int i = 0; i < 3; ++i) core_->renderFrame(now_ += 16);
  EXPECT_EQ(cam->radius, 1);

  // Arrow keys act only while the surface has focus.
  core_->setFocused(false);
  core_->setKeys({.left = true});
  const double alpha1 = cam->alpha;
  core_->renderFrame(now_ += 16);
  EXPECT_EQ(cam->alpha, alpha1);
  core_->setFocused(true);
  // The keys are set again after the focus returns, so the test does not depend on whether those
  // set without focus were kept.
  core_->setKeys({.left = true});
  core_->renderFrame(now_ += 16);
  EXPECT_LT(cam->alpha, alpha1);
}

TEST_F(ViewerCoreTest, ClipsAreReadyButStillAfterALoadAndPlayOnRequest) {
  attach();
  std::vector<AnimationClip> clips;
  // A core of its own, because its animation callback has to fill clips. The callbacks are given
  // by position, and the third is the one for animations; a change to the order of the struct's
  // fields would break this.
  auto core = std::make_unique<ViewerCore>(
      ViewerCallbacks{{}, {}, [&](const std::vector<AnimationClip>& c) { clips = c; }, {}});
  ASSERT_TRUE(core->attachSurface(64, 64));
  core->loadModel(corpusFile("models/Fox.glb"));
  core->waitForIdle();
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].group->name(), "Survey");
  EXPECT_EQ(clips[1].group->name(), "Walk");
  for (const auto& c : clips) EXPECT_FALSE(c.group->isStarted()) << c.group->name();

  const engine::Model& model = *core->model();
  // Collects the nodes' rotations alone, which is enough to tell whether the clip moved the model.
  // It reads through the model reference, so it must not be called after the second load below.
  auto pose = [&] {
    std::vector<glm::quat> r;
    for (const auto& n : model.nodes) r.push_back(n.transform.rotation);
    return r;
  };
  const auto rest = pose();
  core->playAnimation(1, true);
  // The frame at 0 gives the animation its starting time; the one at 250 is the first with time
  // elapsed, and so the first that can change the pose.
  core->renderFrame(0);
  core->renderFrame(250);
  EXPECT_NE(pose(), rest);
  EXPECT_GT(*clips[1].group->currentFrame(), 10);
  // Passing false pauses the clip and does not stop it: the current frame stays the same although
  // the next picture is 250 later.
  core->playAnimation(1, false);
  const double held = *clips[1].group->currentFrame();
  core->renderFrame(500);
  EXPECT_EQ(*clips[1].group->currentFrame(), held);
  core->stopAllAnimations();
  EXPECT_FALSE(clips[1].group->isStarted());
  core->playAnimation(7, true);  // no such clip: nothing

  // A second load disposes the groups the store may still hold: they do nothing any more.
  const auto walk = clips[1].group;
  core->loadModel(corpusFile("models/DamagedHelmet.glb"));
  core->waitForIdle();
  // The new model has no animations, and the callback still runs with an empty list. That is what
  // clears the clips of the old one.
  EXPECT_TRUE(clips.empty());
  walk->play(Repeat::Loop, false);
  EXPECT_EQ(walk->currentFrame(), std::nullopt);
}

// A large model goes to the GPU a share per frame (here one copy a frame): the frames in between
// show the scene without it and report the upload's progress; it is shown and reported once
// complete. A model replaced or cancelled midway never appears.
TEST_F(ViewerCoreTest, ALargeModelGoesUpOverSeveralFramesAndShowsWhenComplete) {
  attach();
  core_->renderFrame(now_ += 16);
  // The draw calls of the scene without a model, used below to tell that nothing of a
  // half-uploaded model is drawn.
  const int emptyDrawCalls = core_->lastDrawCalls();
  // With no bytes allowed to go up whole and no time per frame, even a small model is spread over
  // frames, one copy in each.
  core_->setUploadPace({.wholeBytes = 0, .msPerFrame = 0});
  // Frames, as the window draws them while loading, until the upload has begun.
  auto untilUploading = [&] {
    // The load runs in the background, so the loop draws and sleeps 1 ms in turn. The limit of
    // 5000 rounds makes a stuck load fail the test instead of hanging it.
    for (int i = 0; i < 5000; ++i) {
      core_->renderFrame(now_ += 16);
      const auto state = core_->loadState();
      if (state && state->phase == engine::LoadProgress::Phase::Preparing && state->done > 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };

  core_->loadModel(corpusFile("models/DamagedHelmet.glb"));
  ASSERT_TRUE(untilUploading());
  std::vector<std::uint64_t> done;
  // loadState() is empty once the load is over, which ends the loop. The upload has six parts: the
  // states seen here have 1 to 5 of them done, and the frame that makes the sixth also completes
  // the model, so done gets five entries.
  while (const auto state = core_->loadState()) {
    ASSERT_EQ(state->phase, engine::LoadProgress::Phase::Preparing);
    ASSERT_LT(state->done, state->total);
    if (!done.empty()) {
      // Each frame must make progress; an upload that stood still would fail here.
      ASSERT_GT(state->done, done.back());
    }
    done.push_back(state->done);
    EXPECT_EQ(events_, (std::vector<std::string>{"loading"}));
    EXPECT_FALSE(core_->model());
    EXPECT_FALSE(core_->outline());
    // The core itself has to ask for the next frame, as the upload advances only when one is
    // drawn.
    EXPECT_TRUE(core_->needsFrame());
    EXPECT_EQ(core_->lastDrawCalls(), emptyDrawCalls);
    ASSERT_LT(done.size(), 100u);
    core_->renderFrame(now_ += 16);
  }
  // One geometry and five textures: the first frame made one of them.
  EXPECT_EQ(done.size(), 5u);
  EXPECT_EQ(events_, (std::vector<std::string>{"loading", "model", "animations", "loaded"}));
  ASSERT_TRUE(core_->model());
  EXPECT_GT(core_->lastDrawCalls(), emptyDrawCalls);
  EXPECT_EQ(info_->name, "DamagedHelmet");

  events_.clear();
  core_->loadModel(corpusFile("models/Fox.glb"));
  ASSERT_TRUE(untilUploading());
  // Replaces the load midway. The list below has two "loading" entries but a single "loaded", so
  // the replaced load ends without a report of its own.
  core_->loadModel(corpusFile("models/BoxVertexColors.glb"));
  finish();
  EXPECT_EQ(events_,
            (std::vector<std::string>{"loading", "loading", "model", "animations", "loaded"}));
  EXPECT_EQ(info_->name, "BoxVertexColors");

  events_.clear();
  core_->loadModel(corpusFile("models/DamagedHelmet.glb"));
  ASSERT_TRUE(untilUploading());
  core_->cancelLoad();
  // Cancelling reports the end at once, before another frame is drawn, and without an error.
  EXPECT_EQ(events_, (std::vector<std::string>{"loading", "loaded"}));
  EXPECT_FALSE(core_->loadState());
  // Waiting and drawing once more shows that nothing of the cancelled load turns up late. The
  // model shown before it is gone as well, so the draw calls are back at the empty scene's count.
  finish();
  EXPECT_FALSE(core_->model());
  EXPECT_EQ(core_->lastDrawCalls(), emptyDrawCalls);
  EXPECT_FALSE(core_->needsFrame());

  // At the usual pace a model under the one-frame limit is complete in the frame its load
  // finished.
  events_.clear();
  core_->setUploadPace({});
  core_->loadModel(corpusFile("models/Fox.glb"));
  // Four events make a complete load, so the loop stops there. A frame that left the upload partly
  // done would fail the assertion inside.
  for (int i = 0; i < 5000 && events_.size() < 4; ++i) {
    core_->renderFrame(now_ += 16);
    const auto state = core_->loadState();
    ASSERT_FALSE(state && state->phase == engine::LoadProgress::Phase::Preparing &&
                 state->done > 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(events_, (std::vector<std::string>{"loading", "model", "animations", "loaded"}));
}

TEST_F(ViewerCoreTest, WhateverAWorkerThrowsEndsAsAnErrorAndTheViewerGoesOn) {
  using engine::AllocationSite;
  attach();
  auto png = engine::gl::encodePng(std::vector<std::uint8_t>(2 * 2 * 4, 200), 2, 2);
  ASSERT_TRUE(png);
  const InputFile texture = memoryFile("tex.png", *png);
  // One injected fault: the hook that raises it, whether it hits a texture or a model load, and
  // the exact message the user should get.
  struct Case {
    engine::AllocationHook hook;
    bool textureLoad;
    std::string error;
  };
  // Running out of memory and an unexpected exception are both tried while reading the file and
  // while decoding the image. The reading cases use a model load, the decoding ones a texture.
  const Case cases[] = {
      {test::outOfMemoryAt<AllocationSite::FileBytes>, false, "Cannot read Fox.glb: out of memory"},
      {test::unexpectedFailureAt<AllocationSite::FileBytes>, false, "Fox.glb: injected failure"},
      {test::outOfMemoryAt<AllocationSite::ImagePixels>, true, "tex.png: out of memory"},
      {test::unexpectedFailureAt<AllocationSite::ImagePixels>, true, "tex.png: injected failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A texture needs meshes to go on, or only a warning would be logged. The retry of an earlier
    // case normally leaves Fox loaded, so this steps in only when that did not happen.
    if (c.textureLoad && core_->meshes().empty()) {
      core_->loadModel(corpusFile("models/Fox.glb"));
      finish();
    }
    events_.clear();
    {
      // The hook must stay in place until finish() returns, since the allocation it strikes
      // happens during the background work. It ends with this block, so the retry below runs
      // without it.
      engine::ScopedAllocationHook fault(c.hook);
      if (c.textureLoad)
        core_->applyTexture(texture);
      else
        core_->loadModel(corpusFile("models/Fox.glb"));
      finish();
    }
    // A failed texture gives the error alone, while a failed model load also reports its start and
    // its end.
    const auto expected = c.textureLoad
                              ? std::vector<std::string>{"error: " + c.error}
                              : std::vector<std::string>{"loading", "error: " + c.error, "loaded"};
    EXPECT_EQ(events_, expected);

    // The same load without the fault works.
    events_.clear();
    LogCapture log;
    if (c.textureLoad) {
      core_->applyTexture(texture);
      finish();
      // A texture that works reports no event at all, so the log line is what shows that it was
      // applied.
      EXPECT_TRUE(events_.empty());
      EXPECT_TRUE(log.contains(LogLevel::Info, "Applying texture: tex.png (flip: true)"));
    } else {
      core_->loadModel(corpusFile("models/Fox.glb"));
      finish();
      EXPECT_EQ(events_, (std::vector<std::string>{"loading", "model", "animations", "loaded"}));
      EXPECT_FALSE(core_->meshes().empty());
    }
  }
}

TEST_F(ViewerCoreTest, AFileNodeNamedLikeTheRootIsInTheMeshListAndCounts) {
  attach();
  test::Bin bin;
  // Nine floats make three corners of 12 bytes each, the 36 bytes that the JSON declares. The
  // primitive has no indices, so its three vertices count as one triangle.
  bin.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0});
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
      R"("min":[0,0,0],"max":[1,1,0]}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
      R"("nodes":[{"name":"__root__","mesh":0}]})";
  core_->loadModel(memoryFile("root.glb", test::makeGlb(json, bin.bytes())));
  finish();
  ASSERT_TRUE(info_);
  EXPECT_EQ(info_->meshCount, 1);
  EXPECT_EQ(info_->totalTriangles, 1);
  // The mesh is looked up through the list and not only by the counts: a filter on the name
  // "__root__" would drop this node from it.
  ASSERT_EQ(core_->meshes().size(), 1u);
  EXPECT_EQ(core_->model()->nodes[static_cast<std::size_t>(core_->meshes()[0])].name, "__root__");
}

TEST_F(ViewerCoreTest, TheFilesCamerasAreLookedThroughAndOrbitingLeavesThem) {
  attach();
  core_->loadModel(corpusFile("models/CameraPerspOrthoLights.glb"));
  finish();
  ASSERT_TRUE(info_);
  EXPECT_EQ(info_->cameras, (std::vector<std::string>{"Persp", "Ortho"}));
  EXPECT_EQ(info_->lightCount, 2);
  // The file has two cameras, so index 2 is one past the end and is refused.
  EXPECT_FALSE(core_->useModelCamera(2));

  // The orthographic camera keeps its height (13.5 file units each way, scaled to fit) and
  // takes the view's aspect (160 x 100): never stretched.
  ASSERT_TRUE(core_->useModelCamera(1));
  EXPECT_TRUE(core_->usingModelCamera());
  const glm::mat4 ortho = core_->frameView().projection;
  // The last element is 1 in an orthographic projection and 0 in a perspective one, so this tells
  // which kind is in use.
  EXPECT_EQ(ortho[3][3], 1.0f);
  // Element [1][1] is one over half the visible height, so its inverse is 13.5 scaled by the fit
  // factor. Dividing it by [0][0] gives the aspect, 160 / 100 = 1.6.
  EXPECT_NEAR(1 / ortho[1][1], 13.5 * core_->fitFactor(), 1e-3);
  EXPECT_NEAR(ortho[1][1] / ortho[0][0], 1.6, 1e-5);

  // The perspective one keeps its field of view.
  ASSERT_TRUE(core_->useModelCamera(0));
  const engine::gl::FrameView persp = core_->frameView();
  // For a perspective projection this element is 1 / tan(half the vertical field of view), here
  // with the file's angle of 0.39959648 radians.
  EXPECT_NEAR(persp.projection[1][1], 1 / std::tan(0.39959648 / 2), 1e-4);
  EXPECT_NEAR(persp.projection[1][1] / persp.projection[0][0], 1.6, 1e-5);

  // A drag hands the view to the orbit camera, which starts where the file's camera stood.
  core_->pointerDown(PointerButton::Left, 50, 50, false);
  // One pixel of motion is enough to leave the file's camera. No frame is drawn before the
  // position is compared, so the orbit camera is seen where it took over.
  core_->pointerMove(51, 50);
  EXPECT_FALSE(core_->usingModelCamera());
  EXPECT_LT(glm::distance(glm::vec3(core_->camera()->position()), persp.cameraPosition), 1e-3);
  core_->pointerUp(PointerButton::Left);

  // The wheel leaves it too; a new model forgets it.
  ASSERT_TRUE(core_->useModelCamera(1));
  core_->wheel(10);
  EXPECT_FALSE(core_->usingModelCamera());
  // Chosen again so that the load below has a camera choice to forget.
  ASSERT_TRUE(core_->useModelCamera(1));
  core_->loadModel(corpusFile("models/Fox.glb"));
  finish();
  EXPECT_FALSE(core_->usingModelCamera());
}

TEST_F(ViewerCoreTest, SceneLightsReplaceThePresetsOnlyWhenTheModelHasLights) {
  attach();
  // Renders a small still and returns its pixels. Comparing whole buffers makes any change of
  // lighting visible, and without antialiasing equal scenes are expected to give equal bytes.
  auto picture = [&] {
    auto still = core_->renderStill({.width = 64, .height = 40, .antiAlias = false});
    EXPECT_TRUE(still) << still.error();
    return still ? still->rgba : std::vector<std::uint8_t>{};
  };
  core_->loadModel(corpusFile("models/Fox.glb"));  // no lights
  finish();
  const auto preset = picture();
  // The switch alone must not darken a model without lights: the picture stays the one lit by the
  // preset.
  core_->setSceneLights(true);
  EXPECT_EQ(picture(), preset);
  // Switched off again, so that the next model's first picture is taken under the preset lights.
  core_->setSceneLights(false);

  core_->loadModel(corpusFile("models/CameraPerspOrthoLights.glb"));
  finish();
  const auto withPreset = picture();
  core_->setSceneLights(true);
  // The 3D view must be asked to redraw here; picture() renders a still of its own and would not
  // show whether that happened.
  EXPECT_TRUE(core_->needsFrame());
  EXPECT_NE(picture(), withPreset);
  core_->setSceneLights(false);
  EXPECT_EQ(picture(), withPreset);
}

}  // namespace
}  // namespace ombrix
