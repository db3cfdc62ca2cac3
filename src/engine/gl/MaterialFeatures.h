// MaterialFeatures: which of the mesh program's optional layers a material needs. Each
// combination in use gets its own program, built when first drawn, so that a plain material's
// program carries none of them.
#pragma once

#include <string>

#include "engine/Scene.h"

namespace ombrix::engine::gl {

enum MaterialFeature : unsigned {
  kFeatureSpecular = 1u << 0,  // index of refraction, specular strength and colour
  kFeatureClearcoat = 1u << 1,
  kFeatureSheen = 1u << 2,
  kFeatureTransmission = 1u << 3,  // with the volume's thickness and attenuation
  kFeatureIridescence = 1u << 4,
  kFeatureAnisotropy = 1u << 5,
  // The specular-glossiness model in place of metallic-roughness; its map is read through the
  // metallic-roughness sampler, which such a material leaves free.
  kFeatureSpecularGlossiness = 1u << 6,
  kFeatureDiffuseTransmission = 1u << 7,  // light through a thin surface, from its back side
};
inline constexpr unsigned kFeatureCount = 8;

// The layers' own maps, each compiled in only when a material has it (a sampler the program
// does not declare takes no texture unit).
enum MaterialMap : unsigned {
  kMapSpecular = 1u << 8,
  kMapSpecularColor = 1u << 9,
  kMapClearcoat = 1u << 10,
  kMapClearcoatRoughness = 1u << 11,
  kMapClearcoatNormal = 1u << 12,
  kMapSheenColor = 1u << 13,
  kMapSheenRoughness = 1u << 14,
  kMapTransmission = 1u << 15,
  kMapThickness = 1u << 16,
  kMapIridescence = 1u << 17,
  kMapIridescenceThickness = 1u << 18,
  kMapAnisotropy = 1u << 19,
  kMapDiffuseTransmission = 1u << 20,
  kMapDiffuseTransmissionColor = 1u << 21,
};
inline constexpr unsigned kMapCount = 14;
inline constexpr unsigned kFirstMapBit = 8;

// The texture units a program may use: those its fragment stage reads and those of all its
// stages together. OpenGL 3.3 promises at least 16 and 48, and some drivers give no more.
struct TextureBudget {
  int fragment = 16;
  int combined = 48;
  // The current context's limits.
  static TextureBudget ofDriver();
};

// Samplers of the mesh program with the layers and maps `features`: in its fragment stage, and
// in all (the vertex stage reads the joints and morph targets).
int fragmentSamplers(unsigned features);
int programSamplers(unsigned features);

// `features` with as few of its parts left out as it takes to fit `budget`: first the layers'
// maps, least visible first (the layer keeps its factors), then whole layers. `dropped` gets the
// names of what was left out, comma-separated.
unsigned fitTextureBudget(unsigned features, TextureBudget budget, std::string* dropped = nullptr);

// The layers `m` draws with, and the maps of those layers it has: a layer whose strength is zero
// draws nothing, so it is left out; unlit materials have none.
unsigned materialFeatures(const Material& m);

// The "#define FEATURE_..." and "#define MAP_..." lines for `features`, one per layer and map.
std::string featureDefines(unsigned features);

// The shader source with `defines` put after its first line (the version line, which must stay
// first).
std::string withDefines(const std::string& source, const std::string& defines);

}  // namespace ombrix::engine::gl
