// A frame drawn in steps of a small budget against the same frame drawn whole.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <thread>

#include "RenderFixture.h"

namespace ombrix::engine::gl {
namespace {

using namespace rendertest;

// Opaque squares at three heights, one of them batched into instances (the same geometry on
// several nodes), a blended square over them, the grid among them: every stage of a frame, and
// items cut both by instances and by triangles.
Model layeredModel() {
  Material red, green, glass;
  red.baseColorFactor = {0.8f, 0.1f, 0.1f, 1};
  green.baseColorFactor = {0.1f, 0.7f, 0.2f, 1};
  glass.baseColorFactor = {0.2f, 0.3f, 0.9f, 0.5f};
  glass.alphaMode = AlphaMode::Blend;
  Model m = quadModel({{0.2f, red}, {0.4f, green}, {0.6f, glass}}, 0.6f);
  for (const float x : {-1.2f, 1.2f}) {
    SceneNode copy = m.nodes[1];
    copy.name = "copy";
    copy.transform.translation = {x, 0, 0.3f};
    m.nodes[0].children.push_back(static_cast<int>(m.nodes.size()));
    m.meshes.push_back(static_cast<int>(m.nodes.size()));
    m.nodes.push_back(copy);
  }
  return m;
}

class SteppedFrameTest : public SceneRendererTest {
 protected:
  // Continues the open frame to its end; the steps that drew (0 when it never ended). A step
  // draws nothing while the driver still rasterises the last share: on a busy machine that
  // takes a while.
  int finish() {
    int drew = 0;
    for (int calls = 0; calls < 100000; ++calls) {
      const double before = renderer_->frameProgress();
      if (renderer_->continueFrame()) return drew + 1;
      if (renderer_->frameProgress() != before)
        ++drew;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }

  FrameView view(float turn) const {
    FrameView v = topView(4);
    v.view = v.view * glm::rotate(glm::mat4(1), turn, glm::vec3(0, 1, 0));
    return v;
  }

  SceneLighting light_;
  GridSettings grid_;
};

TEST_F(SteppedFrameTest, StepsGiveTheWholeFramesPixels) {
  const Model model = layeredModel();
  renderer_->setModel(&model);
  // The wireframe overlay draws every item a second time, as lines.
  for (const bool wire : {false, true}) {
    FrameSettings settings;
    settings.wireframeOverlay = wire;
    renderer_->render(target_, view(0.3f), light_, grid_, settings);
    const auto whole = target_.readPixels();
    const auto wholeStats = renderer_->lastFrameStats();
    // Three vertices a step: one triangle, or one instance of a square.
    renderer_->startFrame(target_, view(0.3f), light_, grid_, settings, 3);
    EXPECT_GT(finish(), 5) << "wire " << wire;
    EXPECT_EQ(target_.readPixels(), whole) << "wire " << wire;
    EXPECT_EQ(renderer_->lastFrameStats().instances, wholeStats.instances);
  }
}

TEST_F(SteppedFrameTest, BandsOfRowsGiveTheWholeFramesPixels) {
  const Model model = layeredModel();
  renderer_->setModel(&model);
  struct Row {
    int rows;
    std::uint64_t budget;
    bool wire;
    int columns = 1;
  };
  // Bands that do and do not divide the height, bands cut by the budget too, the overlays;
  // bands in tiles side by side, that do not divide the width either.
  for (const Row row : {Row{5, 0, false}, Row{8, 0, false}, Row{17, 3, false}, Row{24, 0, true},
                        Row{8, 0, false, 3}, Row{17, 3, true, 5}}) {
    SCOPED_TRACE(::testing::Message()
                 << row.rows << " rows, budget " << row.budget << ", " << row.columns << " tiles");
    FrameSettings settings;
    settings.wireframeOverlay = row.wire;
    settings.axes = true;
    settings.bounds = true;
    renderer_->render(target_, view(0), light_, grid_, settings);
    const auto before = target_.readPixels();
    renderer_->render(target_, view(0.3f), light_, grid_, settings);
    const auto whole = target_.readPixels();
    const auto wholeStats = renderer_->lastFrameStats();
    renderer_->render(target_, view(0), light_, grid_, settings);

    renderer_->startFrame(target_, view(0.3f), light_, grid_, settings, row.budget, row.rows);
    renderer_->setFrameRows(row.rows, row.columns);
    int bandRows = 0, steps = 0;
    bool closed = false;
    while (!closed && steps < 100000) {
      closed = renderer_->continueFrame();
      ++steps;
      const auto& step = renderer_->lastStep();
      EXPECT_LE(step.rows, row.rows);
      if (step.bandDone) bandRows += step.rows;
      EXPECT_EQ(step.closed, closed);
      // The resolve has a step of its own: the texture keeps the last picture until then.
      if (!closed) {
        EXPECT_EQ(target_.readPixels(), before);
      } else {
        EXPECT_EQ(step.rows, 0);
      }
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(bandRows, target_.height()) << "every row drawn once";
    EXPECT_GE(steps, (target_.height() + row.rows - 1) / row.rows * row.columns + 1);
    // The rasteriser sets a triangle up from where it meets the scissor: along a band's edges
    // a few pixels' shading may differ in its last bits. The reference images' tolerance: at
    // most 0.1 % of the pixels off by more than 5/255.
    const auto banded = target_.readPixels();
    ASSERT_EQ(banded.size(), whole.size());
    int off = 0;
    for (std::size_t i = 0; i < banded.size(); i += 4) {
      int worst = 0;
      for (std::size_t c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(int{banded[i + c]} - int{whole[i + c]}));
      off += worst > 5;
    }
    EXPECT_LE(off, static_cast<int>(banded.size() / 4 / 1000));
    // The model's draws are counted once, not once per band.
    if (row.budget == 0) {
      EXPECT_EQ(renderer_->lastFrameStats().drawCalls, wholeStats.drawCalls);
    }
    EXPECT_EQ(renderer_->lastFrameStats().instances, wholeStats.instances);
  }
}

TEST_F(SteppedFrameTest, TheBandHeightChangesFromTheNextBand) {
  const Model model = layeredModel();
  renderer_->setModel(&model);
  renderer_->startFrame(target_, view(0.3f), light_, grid_, {}, 0, 4);
  ASSERT_FALSE(renderer_->continueFrame());
  EXPECT_EQ(renderer_->lastStep().rows, 4);
  renderer_->setFrameRows(30);
  ASSERT_FALSE(renderer_->continueFrame());
  EXPECT_EQ(renderer_->lastStep().rows, 30);
  // The last band: what is left of the target's 64 rows; then the resolve.
  ASSERT_FALSE(renderer_->continueFrame());
  EXPECT_EQ(renderer_->lastStep().rows, 30);
  ASSERT_TRUE(renderer_->continueFrame());
  EXPECT_TRUE(renderer_->lastStep().closed);
  // A frame started in one band stays so.
  renderer_->startFrame(target_, view(0.3f), light_, grid_, {}, 0, 0);
  renderer_->setFrameRows(4);
  EXPECT_TRUE(renderer_->continueFrame());
}

TEST_F(SteppedFrameTest, TheTextureKeepsTheLastPictureUntilTheFrameEnds) {
  const Model model = layeredModel();
  renderer_->setModel(&model);
  renderer_->render(target_, view(0), light_, grid_, {});
  const auto before = target_.readPixels();
  renderer_->render(target_, view(1.0f), light_, grid_, {});
  const auto after = target_.readPixels();
  ASSERT_NE(before, after);

  renderer_->render(target_, view(0), light_, grid_, {});
  renderer_->startFrame(target_, view(1.0f), light_, grid_, {}, 3);
  double progress = 0;
  for (int step = 0; step < 4; ++step) {
    ASSERT_FALSE(renderer_->continueFrame());
    EXPECT_EQ(target_.readPixels(), before) << "step " << step;
    EXPECT_GE(renderer_->frameProgress(), progress);
    progress = renderer_->frameProgress();
  }
  EXPECT_GT(progress, 0);
  EXPECT_LT(progress, 1);
  // Started again from another view, the frame shows that view only.
  renderer_->startFrame(target_, view(0.3f), light_, grid_, {}, 3);
  ASSERT_FALSE(renderer_->continueFrame());
  renderer_->startFrame(target_, view(1.0f), light_, grid_, {}, 3);
  ASSERT_GT(finish(), 1);
  EXPECT_EQ(target_.readPixels(), after);
  EXPECT_FALSE(renderer_->frameInProgress());
}

TEST_F(SteppedFrameTest, AFrameUnderTheBudgetIsDrawnByItsFirstStep) {
  const Model model = layeredModel();
  renderer_->setModel(&model);
  renderer_->render(target_, view(0.3f), light_, grid_, {});
  const auto whole = target_.readPixels();
  renderer_->render(target_, view(0), light_, grid_, {});
  renderer_->startFrame(target_, view(0.3f), light_, grid_, {}, 1000);
  EXPECT_TRUE(renderer_->continueFrame());
  EXPECT_EQ(target_.readPixels(), whole);
}

TEST_F(SteppedFrameTest, WhatTheFrameDrawsOnGoingAwayDropsIt) {
  const Model model = layeredModel();
  renderer_->setModel(&model);
  // A resized target lost what the first steps drew; a new model's items are not the frame's.
  const std::function<void()> events[] = {[&] { ASSERT_TRUE(target_.resize(48, 64)); },
                                          [&] { renderer_->setModel(&model); }};
  for (const auto& event : events) {
    renderer_->startFrame(target_, view(0.3f), light_, grid_, {}, 3);
    ASSERT_FALSE(renderer_->continueFrame());
    event();
    renderer_->continueFrame();
    EXPECT_FALSE(renderer_->frameInProgress());
  }
  // A whole frame drawn meanwhile (a still of the tools) takes the renderer's place.
  renderer_->startFrame(target_, view(0.3f), light_, grid_, {}, 3);
  ASSERT_FALSE(renderer_->continueFrame());
  FrameTarget still;
  ASSERT_TRUE(still.resize(32, 32));
  renderer_->render(still, view(0), light_, grid_, {});
  EXPECT_FALSE(renderer_->frameInProgress());
}

}  // namespace
}  // namespace ombrix::engine::gl
