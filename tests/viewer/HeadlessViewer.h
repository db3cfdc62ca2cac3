#pragma once
// A viewer drawing off screen on a headless GL context, with its overlays, for the tests that
// look at what it draws.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gl/EglHeadless.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix::test {

class HeadlessViewer : public ::testing::Test {
 protected:
  // A `width` x `height` view without anti-aliasing or grid, so pixels tell what is drawn. Skips
  // the test where no GL context can be made; callers return when `IsSkipped()` or on failure.
  void startViewer(int width, int height) {
    auto ctx = engine::gl::EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    core_.setAntiAliasing(false);
    ASSERT_TRUE(core_.attachSurface(width, height));
    overlays_ = std::make_unique<SceneOverlayController>(store_, core_);
    store_.toggleGrid(false);
  }
  bool stopped() const { return IsSkipped() || HasFatalFailure(); }

  void load(InputFile file) {
    core_.loadModel(std::move(file));
    core_.waitForIdle();
    overlays_->refresh();
    ASSERT_FALSE(core_.meshes().empty());
  }
  void load(std::string name, std::vector<std::uint8_t> glb) {
    InputFile f;
    f.name = std::move(name);
    f.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(glb));
    load(std::move(f));
  }

  std::unique_ptr<engine::gl::EglHeadless> context_;
  OmbrixViewerStore store_;
  ViewerCore core_;
  std::unique_ptr<SceneOverlayController> overlays_;
};

}  // namespace ombrix::test
