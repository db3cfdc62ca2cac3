// The file's own lights: a white plane seen from above, lit by one point or spot light at a known
// place; each pixel is the glTF BRDF times the light's illuminance, computed here on the CPU.
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace ombrix::engine::gl::rendertest {
namespace {

// The glTF BRDF for a dielectric of base colour 1 (Lambert, GGX, height-correlated Smith,
// Schlick), as the shader writes it.
float brdf(const glm::vec3& n, const glm::vec3& l, const glm::vec3& v, float roughness) {
  const glm::vec3 h = glm::normalize(l + v);
  const float nl = glm::dot(n, l), nv = glm::dot(n, v), nh = glm::dot(n, h), vh = glm::dot(v, h);
  const float a2 = std::pow(roughness, 4.0f);
  const float f = 0.04f + 0.96f * std::pow(1 - vh, 5.0f);
  const float d = a2 / (kPi * std::pow(nh * nh * (a2 - 1) + 1, 2.0f));
  const float vis =
      0.5f / (nl * std::sqrt(nv * nv * (1 - a2) + a2) + nv * std::sqrt(nl * nl * (1 - a2) + a2));
  return (1 - f) / kPi + f * d * vis;
}

class PunctualLightsTest : public SceneRendererTest {
 protected:
  static constexpr float kCameraHeight = 3;

  // The world point on the plane (y = 0) under a pixel's centre of the top view.
  static glm::vec3 ground(int x, int y) {
    const float perPixel = 2 * kCameraHeight * std::tan(0.4f) / 64.0f;
    return {(x + 0.5f - 32) * perPixel, 0, (32 - (y + 0.5f)) * perPixel};
  }

  // The linear value a pixel shows under `light` alone.
  static float expected(const PunctualLight& light, int x, int y) {
    const glm::vec3 p = ground(x, y);
    const glm::vec3 n(0, 1, 0), v = glm::normalize(glm::vec3(0, kCameraHeight, 0) - p);
    const glm::vec3 toLight = light.position - p;
    const float d = glm::length(toLight);
    const glm::vec3 l = toLight / d;
    float arrival = 1 / (d * d);
    if (light.range > 0) arrival *= std::clamp(1 - std::pow(d / light.range, 4.0f), 0.0f, 1.0f);
    if (light.kind == PunctualLight::Kind::Spot) {
      const float cosInner = std::cos(light.innerCone), cosOuter = std::cos(light.outerCone);
      const float t = std::clamp((glm::dot(light.direction, -l) - cosOuter) / (cosInner - cosOuter),
                                 0.0f, 1.0f);
      arrival *= t * t;
    }
    return brdf(n, l, v, 1) * light.color.r * arrival * std::max(glm::dot(n, l), 0.0f);
  }

  std::vector<std::uint8_t> frame(const PunctualLight& light) {
    SceneLighting lighting = noLights();
    lighting.punctual.push_back(light);
    renderer_->render(target_, topView(kCameraHeight), lighting, GridSettings{.visible = false},
                      {});
    return target_.readPixels();
  }

  void SetUp() override {
    SceneRendererTest::SetUp();
    if (IsSkipped()) return;
    Material white;
    white.metallicFactor = 0;
    white.roughnessFactor = 1;
    model_ = quadModel({{0.0f, white}}, 3);
    renderer_->setModel(&model_);
  }

  Model model_;
};

TEST_F(PunctualLightsTest, APointLightFallsOffWithTheSquareOfTheDistance) {
  // 5 candela 2 units above the centre: under it the illuminance is 5 / 4 lux and the plane's
  // radiance (0.96 + 0.01) / pi times that.
  PunctualLight light{
      .kind = PunctualLight::Kind::Point, .position = {0, 2, 0}, .color = {5, 5, 5}};
  const auto px = frame(light);
  EXPECT_NEAR(expected(light, 32, 32), 0.97f / kPi * 5 / 4, 0.003f);
  for (auto [x, y] : {std::pair{32, 32}, {12, 32}, {50, 10}, {2, 60}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_NEAR(at(px, x, y).r, srgbEncode(expected(light, x, y)) * 255, 2);
  }
}

TEST_F(PunctualLightsTest, RangeAndConeFadeTheLightSmoothlyToNothing) {
  struct Case {
    const char* what;
    PunctualLight light;
    std::vector<std::pair<int, int>> pixels;
  };
  const PunctualLight ranged{
      .kind = PunctualLight::Kind::Point, .position = {0, 1, 0}, .color = {2, 2, 2}, .range = 1.5f};
  // Pointing straight down from 2 units: the inner cone reaches 0.62 units out, the outer 1.09.
  const PunctualLight spot{.kind = PunctualLight::Kind::Spot,
                           .position = {0, 2, 0},
                           .direction = {0, -1, 0},
                           .color = {6, 6, 6},
                           .innerCone = 0.3f,
                           .outerCone = 0.5f};
  const Case cases[] = {
      // 0, 0.77 and 1.25 units out: 1 - (d / 1.5)^4 of the light, less, none (d = 1.6).
      {"range", ranged, {{32, 32}, {12, 32}, {32, 0}}},
      // Inside the inner cone, between the cones, outside the outer one.
      {"spot", spot, {{32, 32}, {40, 32}, {32, 55}, {55, 32}, {63, 32}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto px = frame(c.light);
    for (auto [x, y] : c.pixels) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_NEAR(at(px, x, y).r, srgbEncode(expected(c.light, x, y)) * 255, 2);
    }
  }
  // Past the range and outside the outer cone nothing arrives.
  EXPECT_EQ(at(frame(ranged), 32, 0).r, 0);
  EXPECT_EQ(at(frame(spot), 63, 32).r, 0);
}

TEST_F(PunctualLightsTest, ADirectionalLightGivesItsIlluminanceInLux) {
  const PunctualLight sun{.kind = PunctualLight::Kind::Directional,
                          .direction = {0, -1, 0},
                          .color = {1.5f, 1.5f, 1.5f}};
  EXPECT_NEAR(at(frame(sun), 32, 32).r, srgbEncode(0.97f / kPi * 1.5f) * 255, 2);
}

}  // namespace
}  // namespace ombrix::engine::gl::rendertest
