// The material layers against a CPU reference of the same formulas: a quad seen from straight
// above, the light from the camera, so that every angle in the BRDF is known.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/gl/SheenAlbedo.h"

namespace ombrix::engine::gl::rendertest {
namespace {

// GGX with height-correlated Smith visibility, as the glTF BRDF appendix gives them.
float ggx(float nh, float roughness) {
  const float a2 = std::pow(std::max(roughness * roughness, 0.002f), 2.0f);
  const float d = nh * nh * (a2 - 1) + 1;
  return a2 / (kPi * d * d);
}
float smith(float nl, float nv, float roughness) {
  const float a2 = std::pow(std::max(roughness * roughness, 0.002f), 2.0f);
  return 0.5f / (nl * std::sqrt(nv * nv * (1 - a2) + a2) + nv * std::sqrt(nl * nl * (1 - a2) + a2));
}
// Light and view along the normal at angle cos theta = c: what a light of intensity 1 gives.
float specularAlong(float f, float c, float roughness) {
  return kPi * c * f * ggx(1, roughness) * smith(c, c, roughness);
}

int encoded(float linear) {
  return static_cast<int>(std::lround(srgbEncode(linear) * 255));
}

class MaterialLayersTest : public SceneRendererTest {
 protected:
  // The centre pixel of `model` seen from 3 above, lit by one light of intensity 1 from the
  // camera (none with `lit` false).
  Pixel centre(const Model& model, bool lit = true) {
    renderer_->setModel(&model);
    SceneLighting light = noLights();
    if (lit) light.directional.push_back({.direction = {0, -1, 0}, .intensity = 1});
    renderer_->render(target_, topView(3), light, GridSettings{.visible = false}, {});
    const auto px = target_.readPixels();
    renderer_->setModel(nullptr);
    return at(px, 32, 32);
  }

  static Material black(float roughness) {
    Material m;
    m.baseColorFactor = {0, 0, 0, 1};
    m.metallicFactor = 0;
    m.roughnessFactor = roughness;
    return m;
  }
};

TEST_F(MaterialLayersTest, IorAndSpecularSetTheDielectricReflectance) {
  // A black dielectric shows only its reflection: at normal incidence F = f0.
  struct Case {
    float ior;
    std::optional<Material::Specular> specular;
    glm::vec3 f0;
  };
  Material::Specular tinted;
  tinted.factor = 0.5f;
  tinted.colorFactor = {2, 1, 0};
  const Case cases[] = {
      {1.5f, std::nullopt, glm::vec3(0.04f)},
      {2.0f, std::nullopt, glm::vec3(1 / 9.0f)},
      {1.0f, std::nullopt, glm::vec3(0)},
      {0.0f, std::nullopt, glm::vec3(1)},  // the extension's Fresnel-of-one mode
      {1.5f, tinted, glm::vec3(0.04f, 0.02f, 0) * 1.0f},
  };
  for (const Case& c : cases) {
    Material m = black(0.7f);
    m.ior = c.ior;
    m.specular = c.specular;
    const Pixel p = centre(quadModel({{0.0f, m}}, 3));
    const glm::vec3 expected = c.f0 * specularAlong(1, 1, 0.7f);
    EXPECT_NEAR(p.r, encoded(expected.r), 2) << c.ior;
    EXPECT_NEAR(p.g, encoded(expected.g), 2) << c.ior;
    EXPECT_NEAR(p.b, encoded(expected.b), 2) << c.ior;
  }
}

TEST_F(MaterialLayersTest, ClearcoatLaysItsFresnelWeightedHighlightOverTheBase) {
  for (float factor : {1.0f, 0.5f}) {
    Material m = black(1);
    m.emissiveFactor = {0, 0, 0.5f};
    Material::Clearcoat coat;
    coat.factor = factor;
    coat.roughnessFactor = 0.5f;
    m.clearcoat = coat;
    const Pixel p = centre(quadModel({{0.0f, m}}, 3));
    // Weight: the strength times the coat's Fresnel at normal incidence, 0.04. The coat's BRDF
    // carries no Fresnel of its own; the base and the emission keep the rest.
    const float weight = factor * 0.04f;
    const float base = specularAlong(0.04f, 1, 1);
    const float lit = base * (1 - weight) + weight * specularAlong(1, 1, 0.5f);
    EXPECT_NEAR(p.r, encoded(lit), 2) << factor;
    EXPECT_NEAR(p.b, encoded(lit + 0.5f * (1 - weight)), 2) << factor;
  }
}

TEST_F(MaterialLayersTest, SheenBrightensGrazingAnglesAndScalesTheBaseByItsAlbedo) {
  // The quad turned 75 degrees away from the camera: light and view at cos theta = c to the
  // normal, the half vector along them.
  const float c = std::cos(75 * kPi / 180);
  auto tilted = [&](const Material& m) {
    Model model = quadModel({{0.0f, m}}, 3);
    model.nodes[1].transform.rotation = glm::angleAxis(75 * kPi / 180, glm::vec3(1, 0, 0));
    return model;
  };
  Material grey = black(1);
  grey.baseColorFactor = {0.5f, 0.5f, 0.5f, 1};
  auto base = [&](float f) {  // diffuse (1 - F) c / pi plus specular, at vh = 1
    return kPi * c * ((1 - f) * 0.5f / kPi) + specularAlong(f, c, 1);
  };
  const Pixel plain = centre(tilted(grey));
  EXPECT_NEAR(plain.r, encoded(base(0.04f)), 2);

  for (float roughness : {0.3f, 0.8f}) {
    Material m = grey;
    Material::Sheen sheen;
    sheen.colorFactor = {1, 0.5f, 0};
    sheen.roughnessFactor = roughness;
    m.sheen = sheen;
    const Pixel p = centre(tilted(m));
    const float alpha = std::max(roughness, kMinSheenAlpha);
    const float lobe = kPi * c * sheenDistribution(c, alpha) * sheenVisibility(c, c, alpha);
    const float scale = 1 - 1.0f * sheenAlbedo(c, roughness);  // the strongest channel: 1
    EXPECT_NEAR(p.r, encoded(base(0.04f) * scale + lobe), 3) << roughness;
    EXPECT_NEAR(p.g, encoded(base(0.04f) * scale + 0.5f * lobe), 3) << roughness;
    EXPECT_NEAR(p.b, encoded(base(0.04f) * scale), 3) << roughness;
    EXPECT_GT(p.r, plain.r);
  }
}

TEST_F(MaterialLayersTest, SheenAlbedoTableMatchesItsIntegral) {
  // A sharp lobe reflects little head-on; E stays within [0, 1] and the table holds the same
  // values as the one-off integral at its cell centres.
  const auto table = sheenAlbedoTable(8);
  for (int r = 0; r < 8; ++r)
    for (int m = 0; m < 8; ++m) {
      const float e = table[static_cast<std::size_t>(r * 8 + m)];
      EXPECT_GE(e, 0.0f);
      EXPECT_LE(e, 1.0f);
      EXPECT_FLOAT_EQ(e, sheenAlbedo((m + 0.5f) / 8, (r + 0.5f) / 8));
    }
  EXPECT_LT(sheenAlbedo(1.0f, 0.3f), sheenAlbedo(0.1f, 0.3f));
}

TEST_F(MaterialLayersTest, TransmissionShowsTheBackdropThroughTheSlabWithItsAbsorption) {
  // An unlit grey floor under a clear slab, no light at all: the slab shows the floor through
  // it, less what its Fresnel term reflects at normal incidence (0.04), times what the volume
  // absorbs over its thickness (Beer's law with the attenuation colour after the attenuation
  // distance).
  Material floor;
  floor.unlit = true;
  floor.baseColorFactor = {0.8f, 0.8f, 0.8f, 1};
  struct Case {
    std::optional<Material::Volume> volume;
    glm::vec3 through;
  };
  Material::Volume halfRed;
  halfRed.thicknessFactor = 0.5f;
  halfRed.attenuationDistance = 0.25f;
  halfRed.attenuationColor = {0.5f, 1, 1};
  const Case cases[] = {{std::nullopt, glm::vec3(1)},  // thin walls: nothing absorbed
                        {halfRed, glm::vec3(0.25f, 1, 1)}};
  for (const Case& c : cases) {
    Material glass = black(0);
    glass.baseColorFactor = {1, 1, 1, 1};
    glass.transmission = Material::Transmission{1.0f, {}};
    glass.volume = c.volume;
    const Pixel p = centre(quadModel({{-1.0f, floor}, {0.0f, glass}}, 3), false);
    const glm::vec3 expected = 0.96f * 0.8f * c.through;
    EXPECT_NEAR(p.r, encoded(expected.r), 2);
    EXPECT_NEAR(p.g, encoded(expected.g), 2);
    EXPECT_NEAR(p.b, encoded(expected.b), 2);
  }
  // Half transmission: the other half is the (black) base's diffuse.
  Material half = black(0);
  half.baseColorFactor = {1, 1, 1, 1};
  half.transmission = Material::Transmission{0.5f, {}};
  const Pixel p = centre(quadModel({{-1.0f, floor}, {0.0f, half}}, 3), false);
  EXPECT_NEAR(p.g, encoded(0.5f * 0.96f * 0.8f), 2);
}

}  // namespace
}  // namespace ombrix::engine::gl::rendertest
