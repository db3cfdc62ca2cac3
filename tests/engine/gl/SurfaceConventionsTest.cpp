// Conventions of glTF surfaces read back from rendered pixels: the tangent frame and derived
// normals under mirrored and unmirrored nodes, the texture-transform rotation, and double-sided
// surfaces in every diagnostic channel.
#include <cmath>

#include "RenderFixture.h"

namespace ombrix::engine::gl {
namespace {

using namespace rendertest;

class SurfaceConventionsTest : public SceneRendererTest {
 protected:
  // The pixel in the middle of the frame, seen from `height` above (below when negative).
  Pixel centre(float height, const SceneLighting& lights = noLights()) {
    GridSettings noGrid;
    noGrid.visible = false;
    renderer_->render(target_, topView(height), lights, noGrid, {});
    return at(target_.readPixels(), 28, 36);  // off the quad's diagonal
  }
  void showChannel(DiagnosticChannel channel) {
    MeshAppearance look{MeshAppearance::Kind::Diagnostic};
    look.channel = channel;
    look.source = 0;
    renderer_->setMeshAppearance(1, look);
  }
};

glm::vec3 normalsColour(glm::vec3 n) {
  return 127.5f + 127.5f * glm::normalize(n);
}

// Mirrors the quad node by -1 on glTF's X.
void mirror(Model& model) {
  model.nodes[1].transform.scale = {-1, 1, 1};
}

TEST_F(SurfaceConventionsTest, NormalMapsTiltAlongTangentAndBitangentUnderMirroredNodes) {
  // The quad's u runs along glTF's +X, v along +Z, its normal is +Y: a tangent frame with
  // bitangent = cross(normal, tangent) x -1.
  enum class Frame { FileTangents, GeneratedTangents, NoNormals };
  struct Tilt {
    std::uint8_t r, g, b;
  };
  const Tilt tilts[] = {{204, 128, 230}, {128, 204, 230}, {128, 51, 230}};
  for (Frame frame : {Frame::FileTangents, Frame::GeneratedTangents, Frame::NoNormals}) {
    for (bool mirrored : {false, true}) {
      for (const Tilt& tilt : tilts) {
        Material m;
        m.normalTexture.texture = 0;
        Model model = quadModel({{0.0f, m}}, 3);
        model.images.push_back({"n", "image/png", 1, 1, {tilt.r, tilt.g, tilt.b, 255}});
        model.textures.push_back({"n", 0, -1});
        Geometry& g = model.geometries[0];
        if (frame == Frame::FileTangents) g.tangents.assign(4, {1, 0, 0, -1});
        if (frame == Frame::NoNormals) g.normals.clear();
        if (mirrored) mirror(model);
        const glm::vec3 tn = glm::vec3(tilt.r, tilt.g, tilt.b) / 255.0f * 2.0f - 1.0f;
        const float sx = mirrored ? -1.0f : 1.0f;
        // The file's frame puts the bitangent along +v; tangents made from the texture
        // coordinates follow the picture's up, which is -v with glTF's top-left texture origin.
        const float sv = frame == Frame::GeneratedTangents ? -1.0f : 1.0f;
        // Tangent (+u), bitangent and normal, in glTF's world.
        const glm::vec3 expected = normalsColour(
            glm::vec3(sx, 0, 0) * tn.x + glm::vec3(0, 0, sv) * tn.y + glm::vec3(0, 1, 0) * tn.z);
        renderer_->setModel(&model);
        showChannel(DiagnosticChannel::Normals);
        const Pixel p = centre(3);
        const std::string what = "frame " + std::to_string(int(frame)) + " mirrored " +
                                 std::to_string(mirrored) + " tilt " + std::to_string(tilt.r) +
                                 "," + std::to_string(tilt.g);
        EXPECT_NEAR(p.r, expected.r, 3) << what;
        EXPECT_NEAR(p.g, expected.g, 3) << what;
        EXPECT_NEAR(p.b, expected.b, 3) << what;
      }
    }
  }
}

TEST_F(SurfaceConventionsTest, DerivedFlatNormalsFaceTheViewerAndShadeLikeGivenOnes) {
  Material green;
  green.baseColorFactor = {0.1f, 0.8f, 0.1f, 1};
  green.roughnessFactor = 0.6f;
  SceneLighting light = noLights();
  light.directional.push_back({.direction = glm::normalize(glm::vec3(0.3f, -1, 0.2f))});
  light.hemi.intensity = 0.4f;
  for (bool mirrored : {false, true}) {
    Model given = quadModel({{0.0f, green}}, 3);
    if (mirrored) mirror(given);
    Model derived = given;
    derived.geometries[0].normals.clear();

    renderer_->setModel(&derived);
    showChannel(DiagnosticChannel::Normals);
    const Pixel n = centre(3);
    EXPECT_EQ(std::make_tuple(n.r, n.g, n.b), std::make_tuple(128, 255, 128)) << mirrored;

    renderer_->setModel(&given);
    const Pixel expected = centre(3, light);
    renderer_->setModel(&derived);
    const Pixel shaded = centre(3, light);
    EXPECT_GT(expected.g, 100) << mirrored;  // lit from the front
    EXPECT_NEAR(shaded.r, expected.r, 1) << mirrored;
    EXPECT_NEAR(shaded.g, expected.g, 1) << mirrored;
    EXPECT_NEAR(shaded.b, expected.b, 1) << mirrored;
  }
}

TEST_F(SurfaceConventionsTest, TextureTransformRotatesAfterScaleAndBeforeOffset) {
  // A 4 x 4 texture of distinct colours, sampled nearest: each pixel names the texel it shows.
  Image image{"cells", "image/png", 4, 4, {}};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      image.rgba.insert(image.rgba.end(), {std::uint8_t(40 + 60 * col), std::uint8_t(40 + 60 * row),
                                           std::uint8_t(200), 255});
  Material m;
  m.unlit = true;
  m.baseColorTexture.texture = 0;
  TextureTransform t;
  t.rotation = 3.14159265f / 2;
  t.scale = {0.5f, 1.0f};
  t.offset = {0.25f, 1.0f};
  m.baseColorTexture.transform = t;
  Model model = quadModel({{0.0f, m}}, 1);
  model.images.push_back(image);
  model.samplers.push_back({"nearest", Filter::Nearest, Filter::Nearest});
  model.textures.push_back({"cells", 0, 0});
  renderer_->setModel(&model);
  GridSettings noGrid;
  noGrid.visible = false;
  renderer_->render(target_, topView(3), noLights(), noGrid, {});
  const auto px = target_.readPixels();

  // Pixels per unit of glTF space; seen from above glTF's +X runs left and +Z up the image.
  const float perUnit = 32 / (3 * std::tan(0.4f));
  int checked = 0;
  for (float u = 0.1f; u < 1; u += 0.2f) {
    for (float v = 0.1f; v < 1; v += 0.2f) {
      // u' = cos r su + sin r sv, v' = -sin r su + cos r sv, then the offset: at 90 degrees
      // (v, -0.5 u) + (0.25, 1).
      const float tu = v + 0.25f, tv = 1 - 0.5f * u;
      const float cu = tu * 4 - std::floor(tu * 4), cv = tv * 4 - std::floor(tv * 4);
      if (std::fabs(cu - 0.5f) > 0.4f || std::fabs(cv - 0.5f) > 0.4f) continue;  // a texel edge
      const int col = int(std::floor(tu * 4)) & 3, row = int(std::floor(tv * 4)) & 3;
      const int x = int(32 - (u * 2 - 1) * perUnit), y = int(32 - (v * 2 - 1) * perUnit);
      const Pixel p = at(px, x, y);
      EXPECT_NEAR(p.r, 40 + 60 * col, 1) << "uv " << u << "," << v;
      EXPECT_NEAR(p.g, 40 + 60 * row, 1) << "uv " << u << "," << v;
      ++checked;
    }
  }
  EXPECT_GE(checked, 15);
}

TEST_F(SurfaceConventionsTest, DoubleSidedSurfacesShowTheirBackInEveryChannel) {
  Material m;
  m.doubleSided = true;
  m.baseColorFactor = {0.5f, 0.25f, 1, 1};
  m.metallicFactor = 0.25f;
  m.roughnessFactor = 0.75f;
  m.emissiveFactor = {1, 0.5f, 0};
  Model model = quadModel({{0.0f, m}}, 3);
  model.geometries[0].colors.assign(4, {0.2f, 0.4f, 0.6f, 1});
  const DiagnosticChannel channels[] = {
      DiagnosticChannel::Albedo,   DiagnosticChannel::Metallic,     DiagnosticChannel::Roughness,
      DiagnosticChannel::Emissive, DiagnosticChannel::Occlusion,    DiagnosticChannel::Normals,
      DiagnosticChannel::Flat,     DiagnosticChannel::VertexColors, DiagnosticChannel::UvChecker};
  for (DiagnosticChannel channel : channels) {
    renderer_->setModel(&model);
    showChannel(channel);
    const Pixel front = centre(3), back = centre(-3);
    EXPECT_FALSE(back.r == 10 && back.g == 10 && back.b == 11) << "culled: " << int(channel);
    if (channel == DiagnosticChannel::UvChecker) continue;  // another part of the checker
    // The back shows the flipped normal, every other channel the same value as the front.
    const Pixel expected = channel == DiagnosticChannel::Normals ? Pixel{128, 0, 128, 255} : front;
    EXPECT_NEAR(back.r, expected.r, 1) << int(channel);
    EXPECT_NEAR(back.g, expected.g, 1) << int(channel);
    EXPECT_NEAR(back.b, expected.b, 1) << int(channel);
  }
  // A single-sided surface's back stays culled in the diagnostic channels.
  model.materials[0].doubleSided = false;
  renderer_->setModel(&model);
  showChannel(DiagnosticChannel::Albedo);
  const Pixel culled = centre(-3);
  EXPECT_EQ(std::make_tuple(culled.r, culled.g, culled.b), std::make_tuple(10, 10, 11));
}

TEST_F(SurfaceConventionsTest, GrazingTexturesKeepTheirDetailWithAnisotropicFiltering) {
  const float most = renderer_->maxAnisotropy();
  EXPECT_EQ(renderer_->anisotropy(), most);  // the default
  renderer_->setAnisotropy(most * 4);
  EXPECT_EQ(renderer_->anisotropy(), most);
  renderer_->setAnisotropy(0);
  EXPECT_EQ(renderer_->anisotropy(), 1);
  if (most < 4) GTEST_SKIP() << "no anisotropic filtering on this driver";

  // Stripes two texels wide across u, on a floor seen at a grazing angle: u runs across the
  // image, v into the distance.
  Image stripes{"stripes", "image/png", 64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t c = (x / 2) % 2 ? 255 : 0;
      stripes.rgba.insert(stripes.rgba.end(), {c, c, c, 255});
    }
  Material m;
  m.unlit = true;
  m.baseColorTexture.texture = 0;
  Model model = quadModel({{0.0f, m}}, 3);
  model.images.push_back(stripes);
  model.textures.push_back({"stripes", 0, -1});
  renderer_->setModel(&model);
  FrameView view;
  view.cameraPosition = {0, 0.3f, -3.2f};
  view.view = glm::lookAtLH(view.cameraPosition, glm::vec3(0, 0, 3), glm::vec3(0, 1, 0));
  view.projection = glm::perspectiveLH_NO(0.8f, 1.0f, 0.01f, 100.0f);
  GridSettings noGrid;
  noGrid.visible = false;
  // Contrast between neighbouring pixels in the far half of the floor.
  auto detail = [&](float degree) {
    renderer_->setAnisotropy(degree);
    renderer_->render(target_, view, noLights(), noGrid, {});
    const auto px = target_.readPixels();
    long sum = 0;
    for (int y = 33; y < 43; ++y)
      for (int x = 8; x < 56; ++x) sum += std::abs(at(px, x + 1, y).r - at(px, x, y).r);
    return sum / (10 * 48);
  };
  const long isotropic = detail(1), anisotropic = detail(most);
  EXPECT_GT(anisotropic, 2 * isotropic) << isotropic << " vs " << anisotropic;
  EXPECT_GT(anisotropic, 25);
}

}  // namespace
}  // namespace ombrix::engine::gl
