/*
 * Decides which optional parts of the mesh shader a material needs and turns them into
 * preprocessor defines. A single bit mask carries the decision: layers in the low bits, their
 * texture maps from kFirstMapBit up. The mask is first derived from the material, then trimmed
 * until its samplers fit the driver's limits, and finally written out as defines that go into the
 * shader source. Materials with equal masks get equal defines, so they can share a program.
 */
#include "engine/gl/MaterialFeatures.h"

#include <epoxy/gl.h>

#include <bit>

namespace ombrix::engine::gl {
namespace {

// The samplers every mesh program has: five material maps, the UV checker and the environment's
// two cubes and table in the fragment stage; joints, morph targets and weights in the vertex
// stage.
constexpr int kBaseFragmentSamplers = 9;
// These count only against the combined limit, which covers all shader stages.
constexpr int kVertexSamplers = 3;

// The bits to clear together, and the words that report the loss.
struct Droppable {
  unsigned bits;
  const char* name;
};
// What goes first when a program would need more texture units than the driver has: the maps
// whose loss shows least (the layer then takes its factor over the whole surface), then the
// layers that read a table or the backdrop of their own.
constexpr Droppable kDropOrder[] = {
    {kMapDiffuseTransmission, "diffuse transmission map"},
    {kMapDiffuseTransmissionColor, "diffuse transmission colour map"},
    {kMapIridescenceThickness, "iridescence thickness map"},
    {kMapIridescence, "iridescence map"},
    {kMapAnisotropy, "anisotropy map"},
    {kMapSheenRoughness, "sheen roughness map"},
    {kMapClearcoatRoughness, "clearcoat roughness map"},
    {kMapSpecular, "specular map"},
    {kMapClearcoatNormal, "clearcoat normal map"},
    {kMapThickness, "thickness map"},
    {kMapSheenColor, "sheen colour map"},
    {kMapSpecularColor, "specular colour map"},
    {kMapClearcoat, "clearcoat map"},
    {kMapTransmission, "transmission map"},
    {kFeatureSheen, "sheen"},
    {kFeatureTransmission, "transmission"},
};

// Both limits must hold: a driver may have room in the fragment stage and still run out over all
// stages.
bool fits(unsigned features, TextureBudget budget) {
  return fragmentSamplers(features) <= budget.fragment &&
         programSamplers(features) <= budget.combined;
}

}  // namespace

// A layer whose factor is zero would add nothing, so it gets no bit and costs neither shader code
// nor samplers. Unlit materials need no layer at all.
unsigned materialFeatures(const Material& m) {
  if (m.unlit) return 0;
  unsigned f = 0;
  const bool transmission = m.transmission && m.transmission->factor > 0.0f;
  // 1.5 is glTF's default index of refraction and is exact in a float, so the comparison is
  // reliable. Transmission brings this layer in because it needs the index of refraction too.
  if (m.specular || m.ior != 1.5f || transmission) f |= kFeatureSpecular;
  if (m.clearcoat && m.clearcoat->factor > 0.0f) f |= kFeatureClearcoat;
  if (m.sheen && m.sheen->colorFactor != glm::vec3(0.0f)) f |= kFeatureSheen;
  if (transmission) f |= kFeatureTransmission;
  if (m.iridescence && m.iridescence->factor > 0.0f) f |= kFeatureIridescence;
  if (m.anisotropy && m.anisotropy->strength > 0.0f) f |= kFeatureAnisotropy;
  if (m.specularGlossiness) f |= kFeatureSpecularGlossiness;
  if (m.diffuseTransmission && m.diffuseTransmission->factor > 0.0f)
    f |= kFeatureDiffuseTransmission;
  // Records a map only when its layer is on, so a texture on a switched-off layer takes no unit.
  auto map = [&](unsigned feature, const TextureRef& ref, unsigned bit) {
    if ((f & feature) && ref.present()) f |= bit;
  };
  if (m.specular) {
    map(kFeatureSpecular, m.specular->texture, kMapSpecular);
    map(kFeatureSpecular, m.specular->colorTexture, kMapSpecularColor);
  }
  if (m.clearcoat) {
    map(kFeatureClearcoat, m.clearcoat->texture, kMapClearcoat);
    map(kFeatureClearcoat, m.clearcoat->roughnessTexture, kMapClearcoatRoughness);
    map(kFeatureClearcoat, m.clearcoat->normalTexture, kMapClearcoatNormal);
  }
  if (m.sheen) {
    map(kFeatureSheen, m.sheen->colorTexture, kMapSheenColor);
    map(kFeatureSheen, m.sheen->roughnessTexture, kMapSheenRoughness);
  }
  if (m.transmission) map(kFeatureTransmission, m.transmission->texture, kMapTransmission);
  // Thickness matters only to light passing through, so it depends on the transmission bit; a
  // volume without transmission adds nothing.
  if (m.volume) map(kFeatureTransmission, m.volume->thicknessTexture, kMapThickness);
  if (m.iridescence) {
    map(kFeatureIridescence, m.iridescence->texture, kMapIridescence);
    map(kFeatureIridescence, m.iridescence->thicknessTexture, kMapIridescenceThickness);
  }
  if (m.anisotropy) map(kFeatureAnisotropy, m.anisotropy->texture, kMapAnisotropy);
  if (m.diffuseTransmission) {
    map(kFeatureDiffuseTransmission, m.diffuseTransmission->texture, kMapDiffuseTransmission);
    map(kFeatureDiffuseTransmission, m.diffuseTransmission->colorTexture,
        kMapDiffuseTransmissionColor);
  }
  return f;
}

// Needs a current context, as both limits are read from the driver.
TextureBudget TextureBudget::ofDriver() {
  TextureBudget b;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &b.fragment);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &b.combined);
  return b;
}

int fragmentSamplers(unsigned features) {
  // The shift discards the layer bits, so only maps are counted; this requires the map bits to be
  // the highest in the mask. Sheen with its colour map alone comes to 9 + 1, and its table makes
  // 11.
  int n = kBaseFragmentSamplers + std::popcount(features >> kFirstMapBit);
  if (features & kFeatureSheen) ++n;         // its albedo table
  if (features & kFeatureTransmission) ++n;  // the backdrop
  return n;
}

int programSamplers(unsigned features) {
  return fragmentSamplers(features) + kVertexSamplers;
}

// Gives up entries in list order and stops as soon as the rest fits. Clearcoat with three maps,
// sheen with two and transmission with two need 9 + 7 + 2 = 18 fragment samplers; under a limit of
// 16, with ample combined units, the sheen roughness and clearcoat roughness maps go. If the whole
// list is used up, the base 9 fragment and 12 combined samplers remain.
unsigned fitTextureBudget(unsigned features, TextureBudget budget, std::string* dropped) {
  for (const Droppable& d : kDropOrder) {
    // Tested before each removal, so a mask that already fits comes back unchanged and nothing is
    // reported.
    if (fits(features, budget)) break;
    // Entries the material does not use free no unit, so they are neither cleared nor named.
    if (!(features & d.bits)) continue;
    features &= ~d.bits;
    // Appends to what the string already holds, separated by commas; a null pointer means that no
    // report is wanted.
    if (dropped) *dropped += (dropped->empty() ? "" : ", ") + std::string(d.name);
  }
  // A layer's maps go with it.
  if (!(features & kFeatureSheen)) features &= ~(kMapSheenColor | kMapSheenRoughness);
  // The list drops these maps before transmission itself, so this matters for a mask that came in
  // with maps but no layer, or if the list is reordered.
  if (!(features & kFeatureTransmission)) features &= ~(kMapTransmission | kMapThickness);
  return features;
}

std::string featureDefines(unsigned features) {
  // The position in each table is the bit number, so names must stay in the order of the
  // constants. A new constant needs its name at the same place; a missing one would leave a null
  // pointer here.
  static constexpr const char* kNames[kFeatureCount] = {"FEATURE_SPECULAR",
                                                        "FEATURE_CLEARCOAT",
                                                        "FEATURE_SHEEN",
                                                        "FEATURE_TRANSMISSION",
                                                        "FEATURE_IRIDESCENCE",
                                                        "FEATURE_ANISOTROPY",
                                                        "FEATURE_SPECULAR_GLOSSINESS",
                                                        "FEATURE_DIFFUSE_TRANSMISSION"};
  static constexpr const char* kMapNames[kMapCount] = {"MAP_SPECULAR",
                                                       "MAP_SPECULAR_COLOR",
                                                       "MAP_CLEARCOAT",
                                                       "MAP_CLEARCOAT_ROUGHNESS",
                                                       "MAP_CLEARCOAT_NORMAL",
                                                       "MAP_SHEEN_COLOR",
                                                       "MAP_SHEEN_ROUGHNESS",
                                                       "MAP_TRANSMISSION",
                                                       "MAP_THICKNESS",
                                                       "MAP_IRIDESCENCE",
                                                       "MAP_IRIDESCENCE_THICKNESS",
                                                       "MAP_ANISOTROPY",
                                                       "MAP_DIFFUSE_TRANSMISSION",
                                                       "MAP_DIFFUSE_TRANSMISSION_COLOR"};
  std::string out;
  // Layers come first, then maps. Bit 0 together with the first map bit gives a FEATURE_SPECULAR
  // line followed by a MAP_SPECULAR line.
  for (unsigned i = 0; i < kFeatureCount; ++i)
    if (features & (1u << i)) out += std::string("#define ") + kNames[i] + "\n";
  for (unsigned i = 0; i < kMapCount; ++i)
    if (features & (1u << (kFirstMapBit + i))) out += std::string("#define ") + kMapNames[i] + "\n";
  return out;
}

// GLSL wants the #version directive before anything but comments and white space, so the defines
// go in after the first line. The source must therefore begin with that directive on its own line.
std::string withDefines(const std::string& source, const std::string& defines) {
  if (defines.empty()) return source;
  const auto end = source.find('\n');
  // A source of one line without a line break gets one, or the first define would run into it.
  if (end == std::string::npos) return source + "\n" + defines;
  return source.substr(0, end + 1) + defines + source.substr(end + 1);
}

}  // namespace ombrix::engine::gl
