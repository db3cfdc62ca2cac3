// The headless renderer fixture and small scenes built in the tests: one place for the
// conventions every pixel test relies on (the import's root mirror, a camera looking down).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "QuadModel.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/SceneRenderer.h"

namespace ombrix::engine::gl::rendertest {

constexpr float kPi = 3.14159265f;

inline float srgbEncode(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}
inline float srgbDecode(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

struct Pixel {
  int r, g, b, a;
};

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    auto r = SceneRenderer::create();
    ASSERT_TRUE(r) << r.error();
    renderer_ = std::move(*r);
    ASSERT_TRUE(target_.resize(64, 64));
  }

  // A camera straight above the origin looking down, +X to the right of the image.
  FrameView topView(float height) const {
    FrameView v;
    v.cameraPosition = {0, height, 0};
    v.view = glm::lookAtLH(v.cameraPosition, glm::vec3(0), glm::vec3(0, 0, 1));
    v.projection = glm::perspectiveLH_NO(0.8f, 1.0f, 0.01f, 1000.0f);
    return v;
  }

  Pixel at(const std::vector<std::uint8_t>& px, int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * target_.width() + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }

  std::unique_ptr<EglHeadless> context_;
  std::unique_ptr<SceneRenderer> renderer_;
  FrameTarget target_;
};

// A model holding horizontal squares of the given half size at height y, facing +Y.
inline Model quadModel(std::vector<std::pair<float, Material>> layers, float half = 1) {
  Model m;
  // As an import makes it: the root turns glTF's right-handed space into our left-handed one.
  SceneNode root{.name = kRootName};
  root.transform.rotation = glm::angleAxis(kPi, glm::vec3(0, 1, 0));
  root.transform.scale = {1, 1, -1};
  m.nodes.push_back(root);
  m.meshes.push_back(0);
  for (auto& [y, material] : layers) addQuad(m, y, half, material);
  return m;
}

inline SceneLighting noLights() {
  SceneLighting l;
  l.hemi.intensity = 0;
  return l;
}

}  // namespace ombrix::engine::gl::rendertest
