// The material layers against a CPU reference of the same formulas: a quad seen from straight
// above, the light from the camera, so that every angle in the BRDF is known.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/SheenAlbedo.h"
#include "platform/Log.h"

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

  // The same with a light of intensity 1 travelling along `direction`.
  Pixel centreLitFrom(const Model& model, glm::vec3 direction) {
    renderer_->setModel(&model);
    SceneLighting light = noLights();
    light.directional.push_back({.direction = glm::normalize(direction), .intensity = 1});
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
  // The viewer's scale to fit (on the root) changes nothing: thickness and attenuation
  // distance are both in the file's units.
  {
    Material glass = black(0);
    glass.baseColorFactor = {1, 1, 1, 1};
    glass.transmission = Material::Transmission{1.0f, {}};
    glass.volume = halfRed;
    Model scaled = quadModel({{-0.5f, floor}, {0.0f, glass}}, 1.5f);
    scaled.nodes[0].transform.scale = {2, 2, -2};
    const Pixel p = centre(scaled, false);
    EXPECT_NEAR(p.r, encoded(0.96f * 0.8f * 0.25f), 2);
  }
  // Half transmission: the other half is the (black) base's diffuse.
  Material half = black(0);
  half.baseColorFactor = {1, 1, 1, 1};
  half.transmission = Material::Transmission{0.5f, {}};
  const Pixel p = centre(quadModel({{-1.0f, floor}, {0.0f, half}}, 3), false);
  EXPECT_NEAR(p.g, encoded(0.5f * 0.96f * 0.8f), 2);
}

TEST_F(MaterialLayersTest, DispersionSplitsTheColoursOfWhatAThickVolumeBendsTowardItsEdges) {
  // An unlit floor, dark on one side of a line off the middle and white on the other, under a
  // thick clear slab: seen through it, the line moves toward the middle by the refraction. With
  // dispersion, red (lower index) and blue (higher) move by different amounts, so along the
  // line a pixel sees one colour on the white and the other on the dark side; without it, the
  // slab shows greys only.
  Material floor;
  floor.unlit = true;
  floor.baseColorTexture.texture = 0;
  auto across = [&](float dispersion) {
    Model model = quadModel({{-1.0f, floor}, {0.0f, black(0)}}, 3);
    Image lines{"line", "image/png", 30, 1, {}};
    for (int x = 0; x < 30; ++x) {
      const std::uint8_t v = x < 19 ? 20 : 255;
      lines.rgba.insert(lines.rgba.end(), {v, v, v, 255});
    }
    model.images.push_back(lines);
    model.textures.push_back({"line", 0, -1});
    Material& glass = model.materials[1];
    glass.baseColorFactor = {1, 1, 1, 1};
    glass.transmission = Material::Transmission{1.0f, {}};
    glass.volume = Material::Volume{};
    glass.volume->thicknessFactor = 10;
    glass.dispersion = dispersion;
    renderer_->setModel(&model);
    renderer_->render(target_, topView(3), noLights(), GridSettings{.visible = false}, {});
    const auto px = target_.readPixels();
    renderer_->setModel(nullptr);
    int widest = 0;
    for (int x = 0; x < 64; ++x) {
      const Pixel p = at(px, x, 32);
      widest = std::max(widest, std::abs(p.r - p.b));
    }
    return widest;
  };
  EXPECT_LE(across(0), 2);
  EXPECT_GT(across(20), 40);
}

// The thin film's Fresnel colour as the iridescence extension approximates Belcour and Barla.
glm::vec3 iridescentFresnel(float filmIor, float baseF0, float thickness, float cosTheta1) {
  auto sq = [](auto x) { return x * x; };
  const float sinTheta2Sq = sq(1 / filmIor) * (1 - sq(cosTheta1));
  const float cosTheta2 = std::sqrt(1 - sinTheta2Sq);
  const float r0 = sq((filmIor - 1) / (filmIor + 1));
  const float r12 = r0 + (1 - r0) * std::pow(1 - cosTheta1, 5.0f);
  const float t121 = 1 - r12;
  const float phi21 = kPi - (filmIor < 1 ? kPi : 0);
  const float s = std::sqrt(baseF0 + 0.0001f);
  const float baseIor = (1 + s) / (1 - s);
  const float r1 = sq((baseIor - filmIor) / (baseIor + filmIor));
  const float r23 = r1 + (1 - r1) * std::pow(1 - cosTheta2, 5.0f);
  const float phi = phi21 + (baseIor < filmIor ? kPi : 0);
  const float opd = 2 * filmIor * thickness * cosTheta2;
  const float r123 = std::clamp(r12 * r23, 1e-5f, 0.9999f);
  const float rs = sq(t121) * r23 / (1 - r123);
  glm::vec3 intensity(r12 + rs);
  float cm = rs - t121;
  const glm::mat3 xyzToRec709(3.2404542f, -0.9692660f, 0.0556434f, -1.5371385f, 1.8760108f,
                              -0.2040259f, -0.4985314f, 0.0415560f, 1.0572252f);
  for (int m = 1; m <= 2; ++m) {
    cm *= std::sqrt(r123);
    const float phase = 2 * kPi * (m * opd) * 1e-9f;
    const glm::vec3 val(5.4856e-13f, 4.4201e-13f, 5.2481e-13f);
    const glm::vec3 pos(1.6810e+06f, 1.7953e+06f, 2.2084e+06f);
    const glm::vec3 var(4.3278e+09f, 9.3046e+09f, 6.6121e+09f);
    glm::vec3 xyz;
    for (int k = 0; k < 3; ++k)
      xyz[k] = val[k] * std::sqrt(2 * kPi * var[k]) * std::cos(pos[k] * phase + m * phi) *
               std::exp(-sq(phase) * var[k]);
    xyz.x += 9.7470e-14f * std::sqrt(2 * kPi * 4.5282e+09f) *
             std::cos(2.2399e+06f * phase + m * phi) * std::exp(-4.5282e+09f * sq(phase));
    xyz /= 1.0685e-7f;
    intensity += cm * 2.0f * (xyzToRec709 * xyz);
  }
  return glm::max(intensity, glm::vec3(0));
}

TEST_F(MaterialLayersTest, IridescenceColoursTheReflectionByTheFilmsThickness) {
  // A black dielectric under a full-strength film, seen and lit head-on: the reflection is the
  // film's Fresnel colour; thicker films shift its hue.
  std::vector<Pixel> seen;
  for (float thickness : {250.0f, 400.0f, 550.0f}) {
    Material m = black(0.6f);
    Material::Iridescence film;
    film.factor = 1;
    film.ior = 1.5f;
    film.thicknessMaximum = thickness;
    m.iridescence = film;
    const Pixel p = centre(quadModel({{0.0f, m}}, 3));
    const glm::vec3 expected =
        iridescentFresnel(1.5f, 0.04f, thickness, 1) * specularAlong(1, 1, 0.6f);
    EXPECT_NEAR(p.r, encoded(expected.r), 3) << thickness;
    EXPECT_NEAR(p.g, encoded(expected.g), 3) << thickness;
    EXPECT_NEAR(p.b, encoded(expected.b), 3) << thickness;
    seen.push_back(p);
  }
  EXPECT_NE(seen[0].r - seen[0].b, seen[2].r - seen[2].b);
}

TEST_F(MaterialLayersTest, AnisotropyStretchesTheHighlightAlongItsDirection) {
  // The quad's u runs along world x (the derived tangent); the anisotropy stretches the lobe
  // along it, so a light tilted along x keeps more of the highlight than one tilted along z.
  const float roughness = 0.5f, strength = 0.6f;
  const float a = roughness * roughness;
  const float at = a + (1 - a) * strength * strength, ab = a;
  auto expected = [&](glm::vec3 l) {  // l toward the light; view and normal along +Y
    const glm::vec3 v(0, 1, 0), t(1, 0, 0), b(0, 0, 1);
    const glm::vec3 h = glm::normalize(l + v);
    const float a2 = at * ab;
    const glm::vec3 f(ab * glm::dot(t, h), at * glm::dot(b, h), a2 * h.y);
    const float w2 = a2 / glm::dot(f, f);
    const float d = a2 * w2 * w2 / kPi;
    const float gv = l.y * glm::length(glm::vec3(at * 0, ab * 0, 1.0f));
    const float gl = 1.0f * glm::length(glm::vec3(at * glm::dot(t, l), ab * glm::dot(b, l), l.y));
    const float vis = 0.5f / (gv + gl);
    const float fresnel = 0.04f + 0.96f * std::pow(1 - glm::dot(v, h), 5.0f);
    return kPi * l.y * fresnel * d * vis;
  };
  Material m = black(roughness);
  Material::Anisotropy brushed;
  brushed.strength = strength;
  m.anisotropy = brushed;
  const Model model = quadModel({{0.0f, m}}, 3);
  const float tilt = 40 * kPi / 180;
  const glm::vec3 alongX(std::sin(tilt), std::cos(tilt), 0),
      alongZ(0, std::cos(tilt), std::sin(tilt));
  const Pixel head = centreLitFrom(model, {0, -1, 0});
  const Pixel x = centreLitFrom(model, -alongX);
  const Pixel z = centreLitFrom(model, -alongZ);
  EXPECT_NEAR(head.r, encoded(expected({0, 1, 0})), 2);
  EXPECT_NEAR(x.r, encoded(expected(alongX)), 2);
  EXPECT_NEAR(z.r, encoded(expected(alongZ)), 2);
  EXPECT_GT(x.r, z.r + 10);
  // Turned a quarter, the stretch runs along z instead.
  Model turned = model;
  turned.materials[0].anisotropy->rotation = kPi / 2;
  EXPECT_NEAR(centreLitFrom(turned, -alongZ).r, x.r, 2);
}

TEST_F(MaterialLayersTest, SpecularGlossinessShadesWithItsOwnReflectanceAndRoughness) {
  // Light and view along the normal: F = F0 = the specular colour, the diffuse colour less its
  // strongest specular channel, roughness 1 - glossiness. The metallic-roughness values of the
  // same material (a full metal here) are not drawn.
  struct Case {
    glm::vec4 diffuse;
    glm::vec3 specular;
    float glossiness;
    bool textured;  // both maps: diffuse (200, 100, 50) sRGB, specular (255, 128, 0) sRGB and
                    // glossiness 128 linear in alpha
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.1f, 0.0f}, 0.6f, false},
      {{1, 1, 1, 1}, {0.04f, 0.04f, 0.04f}, 0.0f, false},
      {{1, 0.5f, 1, 1}, {0.2f, 0.5f, 1.0f}, 1.0f, true},
  };
  for (const Case& c : cases) {
    Material m;
    m.metallicFactor = 1;
    m.roughnessFactor = 0;
    m.baseColorFactor = c.diffuse;
    m.specularGlossiness = Material::SpecularGlossiness{.specularFactor = c.specular,
                                                        .glossinessFactor = c.glossiness};
    Model model = quadModel({{0.0f, m}}, 3);
    glm::vec3 diffuse(c.diffuse), f0 = c.specular;
    float glossiness = c.glossiness;
    if (c.textured) {
      model.images.push_back({"diffuse", "image/png", 1, 1, {200, 100, 50, 255}});
      model.images.push_back({"specgloss", "image/png", 1, 1, {255, 128, 0, 128}});
      model.textures.push_back({"diffuse", 0, -1});
      model.textures.push_back({"specgloss", 1, -1});
      model.materials[0].baseColorTexture.texture = 0;
      model.materials[0].specularGlossiness->specularGlossinessTexture.texture = 1;
      diffuse *=
          glm::vec3(srgbDecode(200 / 255.f), srgbDecode(100 / 255.f), srgbDecode(50 / 255.f));
      f0 *= glm::vec3(1, srgbDecode(128 / 255.f), 0);
      glossiness *= 128 / 255.f;
    }
    const glm::vec3 cDiff = diffuse * (1 - std::max({f0.r, f0.g, f0.b}));
    const Pixel p = centre(model);
    for (int ch = 0; ch < 3; ++ch) {
      const float expected = (1 - f0[ch]) * cDiff[ch] + specularAlong(f0[ch], 1, 1 - glossiness);
      EXPECT_NEAR((&p.r)[ch], encoded(expected), 2) << ch << " gloss " << c.glossiness;
    }
  }
}

TEST_F(MaterialLayersTest, SpecularGlossinessDiagnosticViewsShowDiffuseAndOneMinusGlossiness) {
  Material m;
  m.baseColorFactor = {0.5f, 0.25f, 1, 1};
  m.metallicFactor = 1;
  m.roughnessFactor = 0;
  m.specularGlossiness =
      Material::SpecularGlossiness{.specularFactor = glm::vec3(1), .glossinessFactor = 0.5f};
  Model model = quadModel({{0.0f, m}}, 3);
  model.images.push_back({"specgloss", "image/png", 1, 1, {255, 255, 255, 128}});
  model.textures.push_back({"specgloss", 0, -1});
  model.materials[0].specularGlossiness->specularGlossinessTexture.texture = 0;
  renderer_->setModel(&model);
  const float roughness = 1 - 0.5f * 128 / 255.f;
  struct Row {
    DiagnosticChannel channel;
    glm::ivec3 expected;
  };
  const Row rows[] = {
      {DiagnosticChannel::Albedo, {encoded(0.5f), encoded(0.25f), 255}},
      {DiagnosticChannel::Metallic, glm::ivec3(0)},
      {DiagnosticChannel::Roughness, glm::ivec3(std::lround(roughness * 255))},
  };
  for (const Row& row : rows) {
    MeshAppearance look{MeshAppearance::Kind::Diagnostic};
    look.channel = row.channel;
    look.source = 0;
    renderer_->setMeshAppearance(1, look);
    renderer_->render(target_, topView(3), noLights(), GridSettings{.visible = false}, {});
    const Pixel p = at(target_.readPixels(), 32, 32);
    EXPECT_NEAR(p.r, row.expected.r, 1) << int(row.channel);
    EXPECT_NEAR(p.g, row.expected.g, 1) << int(row.channel);
    EXPECT_NEAR(p.b, row.expected.b, 1) << int(row.channel);
  }
  renderer_->setModel(nullptr);
}

TEST_F(MaterialLayersTest, DiffuseTransmissionLetsLightFromBehindThroughTinted) {
  // A single-sided leaf lit straight from behind, seen from the front: without the extension
  // it is black; with it, the transmitted share of the diffuse light, less the front's Fresnel
  // (0.04 at normal incidence), in the transmission colour.
  Material leaf = black(0.5f);
  leaf.baseColorFactor = {0.2f, 0.6f, 0.2f, 1};
  const glm::vec3 fromBehind(0, 1, 0);  // travelling up, from under the quad to its back
  const Pixel plain = centreLitFrom(quadModel({{0.0f, leaf}}, 3), fromBehind);
  EXPECT_EQ(plain.r + plain.g + plain.b, 0);

  struct Case {
    float factor;
    glm::vec3 color;
    bool textured;  // factor map 128 in alpha, colour map (255, 128, 0) sRGB
  };
  const Case cases[] = {
      {1.0f, {1, 1, 1}, false},
      {0.5f, {1, 0.8f, 0.2f}, false},
      {1.0f, {1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    Material m = leaf;
    m.diffuseTransmission =
        Material::DiffuseTransmission{.factor = c.factor, .colorFactor = c.color};
    Model model = quadModel({{0.0f, m}}, 3);
    float share = c.factor;
    glm::vec3 color = c.color;
    if (c.textured) {
      model.images.push_back({"share", "image/png", 1, 1, {0, 0, 0, 128}});
      model.images.push_back({"tint", "image/png", 1, 1, {255, 128, 0, 255}});
      model.textures.push_back({"share", 0, -1});
      model.textures.push_back({"tint", 1, -1});
      model.materials[0].diffuseTransmission->texture.texture = 0;
      model.materials[0].diffuseTransmission->colorTexture.texture = 1;
      share *= 128 / 255.f;
      color *= glm::vec3(1, srgbDecode(128 / 255.f), 0);
    }
    const Pixel back = centreLitFrom(model, fromBehind);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR((&back.r)[ch], encoded(0.96f * share * color[ch]), 2) << ch << " " << c.factor;
    // Lit from the front, the leaf keeps only the reflected share of its diffuse colour.
    const Pixel front = centre(model);
    const float reflected = 0.96f * 0.2f * (1 - share) + specularAlong(0.04f, 1, 0.5f);
    EXPECT_NEAR(front.r, encoded(reflected), 2) << c.factor;
  }
}

// A material with every layer, each with every map it can have. The maps are neutral (white, a
// flat normal, an anisotropy direction along the tangent at full strength), so the picture is
// the same with or without them.
Model everyLayerModel(bool layers) {
  Material m;
  m.baseColorFactor = {0.05f, 0.05f, 0.05f, 1};
  m.metallicFactor = 0;
  m.roughnessFactor = 0.5f;
  if (layers) {
    const TextureRef white{.texture = 0}, flat{.texture = 1}, along{.texture = 2};
    m.specular = Material::Specular{.texture = white, .colorTexture = white};
    m.clearcoat = Material::Clearcoat{.factor = 0.5f,
                                      .texture = white,
                                      .roughnessFactor = 0.3f,
                                      .roughnessTexture = white,
                                      .normalTexture = flat};
    m.sheen = Material::Sheen{.colorFactor = glm::vec3(0.2f),
                              .colorTexture = white,
                              .roughnessFactor = 0.5f,
                              .roughnessTexture = white};
    m.transmission = Material::Transmission{.factor = 0.5f, .texture = white};
    m.volume = Material::Volume{.thicknessFactor = 0.1f, .thicknessTexture = white};
    m.iridescence =
        Material::Iridescence{.factor = 0.5f, .texture = white, .thicknessTexture = white};
    m.anisotropy = Material::Anisotropy{.strength = 0.5f, .texture = along};
  }
  Model model = quadModel({{0.0f, m}}, 3);
  model.images.push_back({"white", "image/png", 1, 1, {255, 255, 255, 255}});
  model.images.push_back({"flat", "image/png", 1, 1, {128, 128, 255, 255}});
  model.images.push_back({"along", "image/png", 1, 1, {255, 128, 255, 255}});
  for (int i = 0; i < 3; ++i) model.textures.push_back({"map", i, -1});
  return model;
}

TEST_F(MaterialLayersTest, EveryLayerFitsADriverOfSixteenTextureUnits) {
  const Model model = everyLayerModel(true);
  ASSERT_GT(fragmentSamplers(materialFeatures(model.materials[0])), 16);
  // The driver promises 16 units in all; nothing may be bound above them.
  auto small = SceneRenderer::create(TextureBudget{.fragment = 16, .combined = 16});
  ASSERT_TRUE(small) << small.error();
  renderer_ = std::move(*small);
  Pixel fitted{};
  {
    LogCapture log;
    fitted = centre(model);
    centre(model);
    int warnings = 0;
    for (const LogLine& line : log.lines()) {
      EXPECT_NE(line.level, LogLevel::Error) << line.text;
      if (line.text.find("texture units") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  for (GLint unit = 16; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLint bound2d = 0, boundCube = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound2d);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &boundCube);
    EXPECT_EQ(bound2d, 0) << unit;
    EXPECT_EQ(boundCube, 0) << unit;
  }
  glActiveTexture(GL_TEXTURE0);

  // With the driver's own limits (32 on the test driver) every map is read; the maps left out
  // were neutral, so the layers show as before. (Both are first frames, whose maps are made
  // between the binds of the others.)
  auto full = SceneRenderer::create();
  ASSERT_TRUE(full) << full.error();
  renderer_ = std::move(*full);
  const Pixel all = centre(model);
  EXPECT_NEAR(fitted.r, all.r, 2);
  EXPECT_NEAR(fitted.g, all.g, 2);
  EXPECT_NEAR(fitted.b, all.b, 2);
  EXPECT_LT(all.g, 250);
  const Pixel plain = centre(everyLayerModel(false));
  EXPECT_GT(std::abs(all.r - plain.r) + std::abs(all.g - plain.g) + std::abs(all.b - plain.b), 15);
}

TEST(TextureBudgetTest, LeavesOutTheLeastVisibleMapsFirstThenLayers) {
  const unsigned layers = kFeatureSpecular | kFeatureClearcoat | kFeatureSheen |
                          kFeatureTransmission | kFeatureIridescence | kFeatureAnisotropy |
                          kFeatureSpecularGlossiness | kFeatureDiffuseTransmission;
  const unsigned maps = ((1u << kMapCount) - 1) << kFirstMapBit;
  const std::string seven =
      "diffuse transmission map, diffuse transmission colour map, iridescence thickness map, "
      "iridescence map, anisotropy map, sheen roughness map, "
      "clearcoat roughness map, specular map, clearcoat normal map";
  struct Case {
    unsigned features;
    TextureBudget budget;
    std::string dropped;
  };
  const Case cases[] = {
      {0, {16, 16}, ""},
      {layers, {16, 48}, ""},
      {layers | maps, {32, 48}, ""},
      {layers | maps, {16, 48}, seven},
      {layers | maps, {16, 16}, seven + ", thickness map, sheen colour map, specular colour map"},
      {layers | maps,
       {10, 48},
       seven + ", thickness map, sheen colour map, specular colour map, clearcoat map, "
               "transmission map, sheen"},
  };
  for (const Case& c : cases) {
    std::string dropped;
    const unsigned fitted = fitTextureBudget(c.features, c.budget, &dropped);
    EXPECT_EQ(dropped, c.dropped) << c.budget.fragment << "/" << c.budget.combined;
    EXPECT_LE(fragmentSamplers(fitted), c.budget.fragment);
    EXPECT_LE(programSamplers(fitted), c.budget.combined);
    EXPECT_EQ(fitted & ~c.features, 0u);
  }
}

}  // namespace
}  // namespace ombrix::engine::gl::rendertest
namespace ombrix::engine::gl::rendertest {
TEST_F(SceneRendererTest, TmpProbe) {
  for (int variant = 0; variant < 8; ++variant) {
    Model model = everyLayerModel(true);
    Material& m = model.materials[0];
    m.baseColorFactor = {0.1f, 0.1f, 0.1f, 1};
    m.specular.reset();
    m.sheen.reset();
    m.transmission.reset();
    m.volume.reset();
    m.iridescence.reset();
    m.anisotropy.reset();
    if (variant & 1) m.clearcoat->roughnessTexture = {};
    if (variant & 2) m.clearcoat->normalTexture = {};
    if (variant & 4) m.clearcoat->texture = {};
    renderer_->setModel(&model);
    SceneLighting light = noLights();
    light.directional.push_back({.direction = {0, -1, 0}, .intensity = 0.5f});
    renderer_->render(target_, topView(3), light, GridSettings{.visible = false}, {});
    const auto px = target_.readPixels();
    renderer_->setModel(nullptr);
    Pixel p = at(px, 32, 32);
    printf("variant %d: %d %d %d\n", variant, p.r, p.g, p.b);
  }
}
}  // namespace ombrix::engine::gl::rendertest
