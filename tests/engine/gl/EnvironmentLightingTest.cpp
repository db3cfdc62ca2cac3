// Image-based lighting: every built-in environment lights a metal sphere in its own colours,
// a picture of light replaces it, white surfaces in uniform white light keep all of it, and the
// sky shows behind the scene unless the background is transparent.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/RadianceHdr.h"
#include "engine/RadianceImage.h"

namespace ombrix::engine::gl::rendertest {
namespace {

// A UV sphere of radius 1 at the origin, in one material.
Model sphereModel(const Material& material) {
  Model m = quadModel({});
  Geometry g;
  constexpr int kRings = 24, kSegments = 48;
  for (int r = 0; r <= kRings; ++r)
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = kPi * static_cast<float>(r) / kRings;
      const float phi = 2 * kPi * static_cast<float>(s) / kSegments;
      const glm::vec3 p(std::sin(theta) * std::cos(phi), std::cos(theta),
                        std::sin(theta) * std::sin(phi));
      g.positions.push_back(p);
      g.normals.push_back(p);
      g.localBounds.extend(p);
    }
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const auto a = static_cast<std::uint32_t>(r * (kSegments + 1) + s);
      const auto b = a + kSegments + 1;
      g.indices.append({a, a + 1, b, a + 1, b + 1, b});
    }
  g.indexed = true;
  m.geometries.push_back(std::move(g));
  m.materials.push_back(material);
  SceneNode node{.name = "sphere"};
  node.kind = NodeKind::Mesh;
  node.parent = 0;
  node.geometry = 0;
  node.material = 0;
  m.nodes[0].children.push_back(1);
  m.meshes.push_back(1);
  m.nodes.push_back(node);
  return m;
}

Material polishedMetal() {
  Material metal;
  metal.baseColorFactor = {1, 1, 1, 1};
  metal.metallicFactor = 1;
  metal.roughnessFactor = 0.25f;
  return metal;
}

class EnvironmentLightingTest : public SceneRendererTest {
 protected:
  // The frame of the sphere seen from above (the reflection of the zenith in its middle),
  // lit by the environment alone.
  std::vector<std::uint8_t> sphereFrame(const FrameSettings& settings = {}) {
    SceneLighting ambientOnly = noLights();
    ambientOnly.hemi.intensity = 1;
    ambientOnly.hemi.specular = glm::vec3(0);  // no highlight of its own
    renderer_->render(target_, topView(4), ambientOnly, GridSettings{.visible = false}, settings);
    return target_.readPixels();
  }
};

TEST_F(EnvironmentLightingTest, EachPresetLightsMetalInItsOwnColours) {
  const Model model = sphereModel(polishedMetal());
  renderer_->setModel(&model);
  // Without an environment the hemispheric light gives metal nothing to reflect but its one
  // highlight: the sphere's rim is black.
  const Pixel unlitRim = at(sphereFrame(), 32 + 9, 32);
  EXPECT_LT(unlitRim.r + unlitRim.g + unlitRim.b, 30);

  std::vector<Pixel> centres;
  for (auto sky : {ProceduralEnvironment::DarkRoom, ProceduralEnvironment::Studio,
                   ProceduralEnvironment::Outdoor}) {
    renderer_->useEnvironment(sky);
    const auto frame = sphereFrame();
    const Pixel centre = at(frame, 32, 32), rim = at(frame, 32 + 9, 32);
    EXPECT_GT(centre.r + centre.g + centre.b, 60) << static_cast<int>(sky);
    EXPECT_GT(rim.r + rim.g + rim.b, 15) << static_cast<int>(sky);
    centres.push_back(centre);
  }
  // The dark room's overhead panel is brighter than the studio's grey ceiling; the sky is blue.
  EXPECT_GT(centres[0].g, centres[1].g + 20);
  EXPECT_GT(centres[2].b, centres[2].r + 40);
  EXPECT_LT(std::abs(centres[0].r - centres[0].b), 12);  // neutral
  EXPECT_LT(std::abs(centres[1].r - centres[1].b), 12);

  // Turning the environment half round moves the studio's key soft box to the other side.
  renderer_->useEnvironment(ProceduralEnvironment::Studio);
  const auto before = sphereFrame();
  FrameSettings turned;
  turned.environmentRotation = kPi;
  EXPECT_NE(sphereFrame(turned), before);
}

TEST_F(EnvironmentLightingTest, APictureOfLightReplacesTheEnvironment) {
  const Model model = sphereModel(polishedMetal());
  renderer_->setModel(&model);
  const auto file = testing::radianceFile(
      64, 32,
      [](int, int) {
        return std::tuple{0.9f, 0.1f, 0.05f};
      },
      true);
  auto picture = decodeRadiance(file);
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_TRUE(renderer_->useEnvironment("red room", *picture));
  const Pixel red = at(sphereFrame(), 32, 32);
  EXPECT_GT(red.r, 150);
  EXPECT_LT(red.g, red.r / 2);
  EXPECT_TRUE(renderer_->hasEnvironment("red room"));

  EnvironmentPicture wrong;
  wrong.width = 4;
  wrong.height = 4;
  EXPECT_FALSE(renderer_->useEnvironment("wrong", wrong));  // no pixels for its size
  EXPECT_FALSE(renderer_->hasEnvironment("wrong"));
}

// A white surface that absorbs nothing, in light of radiance 1 from every direction, sends back
// radiance 1 however rough it is: a rough metal loses half of that when the light bouncing
// between its microfacets is left out, and a dielectric's diffuse and reflection must share it.
TEST_F(EnvironmentLightingTest, WhiteSurfacesInUniformWhiteLightKeepAllOfIt) {
  const auto file = testing::radianceFile(
      64, 32,
      [](int, int) {
        return std::tuple{1.0f, 1.0f, 1.0f};
      },
      true);
  auto picture = decodeRadiance(file);
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_TRUE(renderer_->useEnvironment("white", *picture));
  struct Case {
    float metallic, roughness;
  };
  for (const Case c : {Case{1, 1}, Case{1, 0.6f}, Case{1, 0.3f}, Case{0, 1}, Case{0, 0.3f}}) {
    Material m;
    m.baseColorFactor = {1, 1, 1, 1};
    m.metallicFactor = c.metallic;
    m.roughnessFactor = c.roughness;
    const Model model = sphereModel(m);
    renderer_->setModel(&model);
    const auto frame = sphereFrame();
    // The middle faces the camera; 12 px out (of about 19) the view meets it at about 45 degrees.
    for (const Pixel p : {at(frame, 32, 32), at(frame, 44, 32), at(frame, 32, 20)})
      EXPECT_GE(std::min({p.r, p.g, p.b}), 247)
          << "metallic " << c.metallic << ", roughness " << c.roughness << ": " << p.r << "," << p.g
          << "," << p.b;
  }
  // A coloured metal keeps its full channel full; every bounce between microfacets takes its
  // colour again, so the others may only come out deeper than its reflectance, never paler.
  Material gold;
  gold.baseColorFactor = {1.0f, 0.78f, 0.34f, 1};
  gold.metallicFactor = 1;
  gold.roughnessFactor = 1;
  const Model model = sphereModel(gold);
  renderer_->setModel(&model);
  const Pixel p = at(sphereFrame(), 32, 32);
  EXPECT_GE(p.r, 247);
  EXPECT_LE(p.g, 255 * srgbEncode(0.78f) + 3);
  EXPECT_GT(p.g, 170);
  EXPECT_LE(p.b, 255 * srgbEncode(0.34f) + 3);
  EXPECT_LT(p.b, p.g - 50);
}

TEST_F(EnvironmentLightingTest, SkyShowsBehindTheSceneUnlessTheBackgroundIsTransparent) {
  renderer_->setModel(nullptr);
  renderer_->useEnvironment(ProceduralEnvironment::Outdoor);
  FrameSettings sky;
  sky.skybox = true;
  sky.clearColor = {1, 0, 0, 1};
  FrameView skyward = topView(4);
  skyward.view = glm::lookAtLH(glm::vec3(0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
  renderer_->render(target_, skyward, noLights(), GridSettings{.visible = false}, sky);
  const Pixel zenith = at(target_.readPixels(), 32, 32);
  EXPECT_GT(zenith.b, zenith.r + 40);  // the sky's blue, not the red clear colour
  sky.clearColor = {0, 0, 0, 0};
  renderer_->render(target_, skyward, noLights(), GridSettings{.visible = false}, sky);
  const auto transparent = target_.readPixels();
  for (std::size_t i = 3; i < transparent.size(); i += 4) ASSERT_EQ(transparent[i], 0);
}

}  // namespace
}  // namespace ombrix::engine::gl::rendertest
