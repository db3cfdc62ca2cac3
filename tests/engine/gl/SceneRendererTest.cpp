// Pixels of rendered frames on a headless context: exact where the product defines a colour,
// from the shading formulas elsewhere.
#include "engine/gl/SceneRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include "RenderFixture.h"
#include "engine/gl/FramePresenter.h"

namespace ombrix::engine::gl {
namespace {

using namespace rendertest;

TEST_F(SceneRendererTest, ClearsToTheSceneColourExactlyAndKeepsTransparentAlpha) {
  GridSettings grid;
  grid.visible = false;
  renderer_->render(target_, topView(5), noLights(), grid, {});
  auto px = target_.readPixels();
  ASSERT_EQ(px.size(), 64u * 64u * 4u);
  const Pixel p = at(px, 10, 50);
  EXPECT_EQ(std::make_tuple(p.r, p.g, p.b, p.a), std::make_tuple(10, 10, 11, 255));

  FrameSettings transparent;
  transparent.clearColor = {0, 0, 0, 0};
  renderer_->render(target_, topView(5), noLights(), grid, transparent);
  EXPECT_EQ(at(target_.readPixels(), 3, 3).a, 0);
}

TEST_F(SceneRendererTest, GridPixelsFollowTheLineFormula) {
  // Seen straight from above, world x and z change by the same amount per pixel everywhere.
  const float height = 4;
  const FrameView view = topView(height);
  renderer_->render(target_, view, noLights(), GridSettings{}, {});
  auto px = target_.readPixels();
  const float worldPerPixel = 2 * height * std::tan(0.4f) / 64.0f;
  const float w = std::sqrt(2.0f) * worldPerPixel;
  auto lineValue = [&](float p) {
    float nearest = std::floor(p + 0.5f);
    float f = p - nearest;
    float coverage = 0.5f + 0.5f * std::cos(kPi * std::clamp(f / w, -1.0f, 1.0f));
    float major = std::fmod(std::fabs(nearest), 5.0f) < 0.5f ? 1.0f : 0.3f;
    float fade = std::clamp(1 / (w + 1) - 0.1f, 0.0f, 1.0f);
    return coverage * major * fade;
  };
  int checked = 0;
  for (int y = 0; y < 64; y += 3) {
    for (int x = 0; x < 64; x += 5) {
      // The pixel centre's world position on the ground. In a left-handed view looking down
      // with +Z up the image, +X is to the right.
      const float wx = (x + 0.5f - 32) * worldPerPixel;
      const float wz = (32 - (y + 0.5f)) * worldPerPixel;
      const float grid = std::clamp(lineValue(wx) + lineValue(wz), 0.0f, 1.0f);
      const float a = 0.8f * grid;
      const float colour = (0.1f + 0.05f * grid) * a + (10 / 255.0f) * (1 - a);
      const Pixel p = at(px, x, y);
      EXPECT_NEAR(p.r, colour * 255, 2.5) << x << "," << y << " grid " << grid;
      ++checked;
    }
  }
  EXPECT_GT(checked, 200);
}

TEST_F(SceneRendererTest, DirectionalLightGivesLambertAndSpecularValues) {
  Material white;
  white.metallicFactor = 0;
  white.roughnessFactor = 1;
  Model model = quadModel({{0.0f, white}}, 3);
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  SceneLighting light = noLights();
  light.directional.push_back({.direction = {0, -1, 0}, .intensity = 1});
  renderer_->render(target_, topView(3), light, noGrid, {});
  // Light, view and normal coincide: F = 0.04, D = 1/pi, V = 1/4 for roughness 1.
  const float expected = (1 - 0.04f) + 0.04f * 0.25f;
  EXPECT_NEAR(at(target_.readPixels(), 32, 32).r, srgbEncode(expected) * 255, 2);

  // The light at 60 degrees: Lambert's cosine on the diffuse part.
  light.directional[0].direction = glm::normalize(glm::vec3(std::sin(kPi / 3), -0.5f, 0));
  renderer_->render(target_, topView(3), light, noGrid, {});
  const int lit = at(target_.readPixels(), 32, 32).r;
  EXPECT_NEAR(lit, srgbEncode(0.5f * 0.96f) * 255, 8);  // plus a little specular

  // The hemispheric light alone on an upward surface: its sky colour.
  SceneLighting hemi = noLights();
  hemi.hemi.intensity = 0.5f;
  hemi.hemi.specular = glm::vec3(0);
  hemi.hemi.groundColor = glm::vec3(1, 0, 0);
  renderer_->render(target_, topView(3), hemi, noGrid, {});
  const Pixel h = at(target_.readPixels(), 32, 32);
  EXPECT_NEAR(h.g, srgbEncode(0.5f) * 255, 2);
  EXPECT_NEAR(h.r, srgbEncode(0.5f) * 255, 2);
}

TEST_F(SceneRendererTest, ColourTexturesAreDecodedFromSrgb) {
  Material m;
  m.unlit = true;
  m.baseColorFactor = {0.5f, 1, 1, 1};
  m.baseColorTexture.texture = 0;
  Model model = quadModel({{0.0f, m}}, 3);
  model.images.push_back({"grey", "image/png", 1, 1, {128, 128, 128, 255}});
  model.textures.push_back({"grey", 0, -1});
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  renderer_->render(target_, topView(3), noLights(), noGrid, {});
  const Pixel p = at(target_.readPixels(), 32, 32);
  EXPECT_NEAR(p.r, srgbEncode(srgbDecode(128 / 255.0f) * 0.5f) * 255, 1.5);  // 92, not 137
  EXPECT_NEAR(p.g, 128, 1.5);
}

TEST_F(SceneRendererTest, BlendedSurfacesAreDrawnBackToFront) {
  Material red, blue;
  red.unlit = blue.unlit = true;
  red.alphaMode = blue.alphaMode = AlphaMode::Blend;
  red.baseColorFactor = {1, 0, 0, 0.5f};
  blue.baseColorFactor = {0, 0, 1, 0.5f};
  // Listed near first: sorting must still draw the far (blue) one first.
  Model model = quadModel({{1.0f, red}, {0.0f, blue}}, 3);
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  FrameSettings black;
  black.clearColor = {0, 0, 0, 1};
  renderer_->render(target_, topView(3), noLights(), noGrid, black);
  const Pixel p = at(target_.readPixels(), 32, 32);
  EXPECT_NEAR(p.r, 255 * 0.5, 2);   // red over (blue over black)
  EXPECT_NEAR(p.b, 255 * 0.25, 2);  // blue, half covered by red
}

TEST_F(SceneRendererTest, BackFacesAreCulledUnlessDoubleSidedOrCullingIsOff) {
  Material m;
  m.unlit = true;
  Model model = quadModel({{0.0f, m}}, 3);
  GridSettings noGrid;
  noGrid.visible = false;
  // Seen from below, the square shows its back.
  FrameView below = topView(-3);
  below.view = glm::lookAtLH(below.cameraPosition, glm::vec3(0), glm::vec3(0, 0, 1));
  auto centre = [&] {
    renderer_->render(target_, below, noLights(), noGrid, {});
    return at(target_.readPixels(), 20, 40).r;  // off the diagonal edge
  };
  renderer_->setModel(&model);
  EXPECT_EQ(centre(), 10);  // culled: the clear colour
  renderer_->setBackFaceCulling(1, false);
  EXPECT_EQ(centre(), 255);
  renderer_->setBackFaceCulling(1, true);
  model.materials[0].doubleSided = true;
  EXPECT_EQ(centre(), 255);

  // Wireframe draws the edges only: the square's middle shows the background.
  renderer_->setWireframe(1, true);
  EXPECT_EQ(centre(), 10);
}

TEST_F(SceneRendererTest, DiagnosticChannelsShowTheirValues) {
  Material m;
  m.metallicFactor = 0.25f;
  m.roughnessFactor = 0.75f;
  m.baseColorFactor = {0.5f, 0.25f, 1, 1};
  m.emissiveFactor = {1, 0, 0};
  m.emissiveStrength = 0.5f;
  // The layers change the shading only: the view modes show the base channels.
  m.clearcoat = Material::Clearcoat{.factor = 1};
  m.sheen = Material::Sheen{.colorFactor = glm::vec3(1)};
  m.transmission = Material::Transmission{.factor = 1};
  Model model = quadModel({{0.0f, m}}, 3);
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  struct Row {
    DiagnosticChannel channel;
    Pixel expected;
  };
  const auto e = [](float linear) { return int(std::lround(srgbEncode(linear) * 255)); };
  const Row rows[] = {
      {DiagnosticChannel::Normals, {128, 255, 128, 255}},  // facing +Y in glTF space
      {DiagnosticChannel::VertexColors, {128, 128, 128, 255}},
      {DiagnosticChannel::Metallic, {64, 64, 64, 255}},
      {DiagnosticChannel::Roughness, {191, 191, 191, 255}},
      {DiagnosticChannel::Occlusion, {255, 255, 255, 255}},
      {DiagnosticChannel::Albedo, {e(0.5f), e(0.25f), 255, 255}},
      {DiagnosticChannel::Emissive, {e(0.5f), 0, 0, 255}},
  };
  for (const Row& row : rows) {
    MeshAppearance look{MeshAppearance::Kind::Diagnostic};
    look.channel = row.channel;
    look.source = 0;
    renderer_->setMeshAppearance(1, look);
    renderer_->render(target_, topView(3), noLights(), noGrid, {});
    const Pixel p = at(target_.readPixels(), 32, 32);
    EXPECT_NEAR(p.r, row.expected.r, 1) << int(row.channel);
    EXPECT_NEAR(p.g, row.expected.g, 1) << int(row.channel);
    EXPECT_NEAR(p.b, row.expected.b, 1) << int(row.channel);
    EXPECT_EQ(p.a, 255) << int(row.channel);
  }

  // From a texture: metallic in blue, roughness in green, times the factors.
  model.images.push_back({"mr", "image/png", 1, 1, {0, 100, 200, 255}});
  model.textures.push_back({"mr", 0, -1});
  model.materials[0].metallicFactor = 0.5f;
  model.materials[0].roughnessFactor = 1;
  model.materials[0].metallicRoughnessTexture.texture = 0;
  renderer_->setModel(&model);
  MeshAppearance look{MeshAppearance::Kind::Diagnostic};
  look.source = 0;
  look.channel = DiagnosticChannel::Metallic;
  renderer_->setMeshAppearance(1, look);
  renderer_->render(target_, topView(3), noLights(), noGrid, {});
  EXPECT_NEAR(at(target_.readPixels(), 32, 32).r, 100, 1);
  look.channel = DiagnosticChannel::Roughness;
  renderer_->setMeshAppearance(1, look);
  renderer_->render(target_, topView(3), noLights(), noGrid, {});
  EXPECT_NEAR(at(target_.readPixels(), 32, 32).r, 100, 1);
}

TEST_F(SceneRendererTest, UvCheckerTopRowLiesAtVOne) {
  // Quadrants: top left magenta, top right black, bottom left white, bottom right black.
  Image checker{"UVChecker", "image/png", 64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool top = y < 32, left = x < 32;
      const std::uint8_t r = top && left ? 255 : (!top && left ? 255 : 0);
      const std::uint8_t g = !top && left ? 255 : 0;
      const std::uint8_t b = r;
      checker.rgba.insert(checker.rgba.end(), {r, g, b, 255});
    }
  renderer_->setCheckerImage(&checker);
  Model model = quadModel({{0.0f, Material{}}}, 1);
  renderer_->setModel(&model);
  MeshAppearance look{MeshAppearance::Kind::Diagnostic};
  look.channel = DiagnosticChannel::UvChecker;
  renderer_->setMeshAppearance(1, look);
  GridSettings noGrid;
  noGrid.visible = false;
  renderer_->render(target_, topView(3), noLights(), noGrid, {});
  const auto px = target_.readPixels();
  // Seen from above, glTF's -X is on the right: uv (0.25, 0.75) lands top right.
  const Pixel magenta = at(px, 44, 19), white = at(px, 44, 44), black = at(px, 19, 19);
  EXPECT_EQ(std::make_tuple(magenta.r, magenta.g, magenta.b), std::make_tuple(255, 0, 255));
  EXPECT_EQ(std::make_tuple(white.r, white.g, white.b), std::make_tuple(255, 255, 255));
  EXPECT_EQ(std::make_tuple(black.r, black.g, black.b), std::make_tuple(0, 0, 0));
}

TEST_F(SceneRendererTest, AxesAreDrawnInFrontOfTheModel) {
  Material white;
  white.unlit = true;
  Model model = quadModel({{0.5f, white}}, 4);  // hides the origin from above
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  FrameSettings settings;
  settings.axes = true;
  renderer_->render(target_, topView(8), noLights(), noGrid, settings);
  const auto px = target_.readPixels();
  // +Y points at the camera: its cone is a green disc in the middle.
  const Pixel y = at(px, 32, 32);
  EXPECT_EQ(std::make_tuple(y.r, y.g, y.b), std::make_tuple(0, 128, 0));
  // +X runs to the right, the wide end of its cone just past x = 2.1.
  const int coneX = 32 + int(2.15f / (8 * std::tan(0.4f)) * 32);
  const Pixel x = at(px, coneX, 32);
  EXPECT_EQ(std::make_tuple(x.r, x.g, x.b), std::make_tuple(128, 0, 0));
}

TEST_F(SceneRendererTest, BoxEdgesAreWhiteInFrontAndDarkWhereHidden) {
  Material lower, upper;
  lower.unlit = upper.unlit = true;
  upper.baseColorFactor = {0.2f, 0.2f, 0.2f, 1};
  // The lower square's box lies under the upper square, which hides it completely.
  Model model = quadModel({{0.0f, lower}, {1.0f, upper}}, 1);
  model.geometries[1].positions = {{-2, 1, -2}, {2, 1, -2}, {2, 1, 2}, {-2, 1, 2}};
  model.geometries[1].localBounds = {};
  for (auto& p : model.geometries[1].positions) model.geometries[1].localBounds.extend(p);
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  FrameSettings settings;
  settings.bounds = true;
  renderer_->render(target_, topView(8), noLights(), noGrid, settings);
  const auto px = target_.readPixels();
  auto column = [&](float worldX, bool darkest) {
    const int centre = 32 + int(std::lround(worldX / (8 * std::tan(0.4f)) * 32));
    int value = darkest ? 255 : 0;
    for (int x = centre - 2; x <= centre + 2; ++x) {
      const int r = at(px, x, 32).r;
      value = darkest ? std::min(value, r) : std::max(value, r);
    }
    return value;
  };
  const int surface = at(px, 32, 20).r;
  EXPECT_NEAR(column(1, true), 26, 12);  // hidden edge: dark on the grey square
  EXPECT_GT(column(2, false), 240);      // the upper square's own edge: white
  EXPECT_GT(surface, 100);               // the grey square itself
  EXPECT_LT(surface, 160);
}

TEST_F(SceneRendererTest, DeformedMeshesReadTheirDataWhereverItLies) {
  // Each deformation moves a white square 2 units along glTF's +X, which is the image's left
  // seen from above: its middle goes from the centre to around x = 13.
  Material white;
  white.unlit = true;
  GridSettings noGrid;
  noGrid.visible = false;
  auto moved = [&](const Model& model) {
    renderer_->setModel(&model);
    renderer_->render(target_, topView(8), noLights(), noGrid, {});
    const auto px = target_.readPixels();
    return at(px, 13, 32).r == 255 && at(px, 32, 32).r == 10;
  };

  // Skinned to joint 1400 of 1500: its matrix lies in the joint texture's second row.
  Model skinned = quadModel({{0.0f, white}});
  Geometry& g = skinned.geometries[0];
  g.joints0.assign(4, glm::u16vec4(1400, 0, 0, 0));
  g.weights0.assign(4, glm::vec4(1, 0, 0, 0));
  SceneNode bone{.name = "bone"};
  bone.parent = 0;
  bone.transform.translation = {2, 0, 0};
  skinned.nodes[0].children.push_back(static_cast<int>(skinned.nodes.size()));
  skinned.nodes.push_back(bone);
  Skin skin;
  skin.joints.assign(1500, -1);
  skin.joints[1400] = static_cast<int>(skinned.nodes.size()) - 1;
  skinned.skins.push_back(skin);
  skinned.nodes[1].skin = 0;
  EXPECT_TRUE(moved(skinned));

  // Indexed and morphed: the second target's deltas follow the first target's three
  // attributes of every vertex (not of every index).
  Model morphed = quadModel({{0.0f, white}});
  MorphTarget still, shift;
  still.positions.assign(4, glm::vec3(0));
  shift.positions.assign(4, glm::vec3(2, 0, 0));
  morphed.geometries[0].morphTargets = {still, shift};
  morphed.nodes[1].morphWeights = {0, 1};
  EXPECT_TRUE(moved(morphed));
  renderer_->setModel(nullptr);
}

TEST_F(SceneRendererTest, TransparentFrameShowsTheWindowBackgroundBehindTheModel) {
  Material red;
  red.unlit = true;
  red.baseColorFactor = {1, 0, 0, 1};
  Model model = quadModel({{0.0f, red}}, 1);
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  FrameSettings transparent;
  transparent.clearColor = {0, 0, 0, 0};
  renderer_->render(target_, topView(3), noLights(), noGrid, transparent);

  // A stand-in for the window: another 64 x 64 target, read back after presenting.
  FrameTarget window;
  ASSERT_TRUE(window.resize(64, 64));
  window.setSamples(0);
  ASSERT_TRUE(window.resize(64, 64));
  GLint framebuffer = 0;
  window.bindForDrawing();
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  const float background[3] = {9 / 255.0f, 9 / 255.0f, 11 / 255.0f};
  FramePresenter presenter;
  ASSERT_TRUE(presenter.presentOver(target_, static_cast<GLuint>(framebuffer), 64, 64,
                                    glm::make_vec3(background)));
  window.resolve();
  const auto px = window.readPixels();
  const Pixel corner = at(px, 2, 2), middle = at(px, 32, 32);
  EXPECT_EQ(std::make_tuple(corner.r, corner.g, corner.b), std::make_tuple(9, 9, 11));
  EXPECT_EQ(std::make_tuple(middle.r, middle.g, middle.b), std::make_tuple(255, 0, 0));
}

}  // namespace
}  // namespace ombrix::engine::gl
