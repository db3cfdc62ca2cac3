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
};
inline constexpr unsigned kFeatureCount = 6;

// The layers `m` draws with: a layer whose strength is zero draws nothing, so it is left out;
// unlit materials have none.
unsigned materialFeatures(const Material& m);

// The "#define FEATURE_..." lines for `features`, one per layer.
std::string featureDefines(unsigned features);

// The shader source with `defines` put after its first line (the version line, which must stay
// first).
std::string withDefines(const std::string& source, const std::string& defines);

}  // namespace ombrix::engine::gl
