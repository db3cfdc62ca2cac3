#include "engine/gl/MaterialFeatures.h"

namespace ombrix::engine::gl {

unsigned materialFeatures(const Material& m) {
  if (m.unlit) return 0;
  unsigned f = 0;
  const bool transmission = m.transmission && m.transmission->factor > 0.0f;
  if (m.specular || m.ior != 1.5f || transmission) f |= kFeatureSpecular;
  if (m.clearcoat && m.clearcoat->factor > 0.0f) f |= kFeatureClearcoat;
  if (m.sheen && m.sheen->colorFactor != glm::vec3(0.0f)) f |= kFeatureSheen;
  if (transmission) f |= kFeatureTransmission;
  if (m.iridescence && m.iridescence->factor > 0.0f) f |= kFeatureIridescence;
  if (m.anisotropy && m.anisotropy->strength > 0.0f) f |= kFeatureAnisotropy;
  return f;
}

std::string featureDefines(unsigned features) {
  static constexpr const char* kNames[kFeatureCount] = {
      "FEATURE_SPECULAR",     "FEATURE_CLEARCOAT",   "FEATURE_SHEEN",
      "FEATURE_TRANSMISSION", "FEATURE_IRIDESCENCE", "FEATURE_ANISOTROPY"};
  std::string out;
  for (unsigned i = 0; i < kFeatureCount; ++i)
    if (features & (1u << i)) out += std::string("#define ") + kNames[i] + "\n";
  return out;
}

std::string withDefines(const std::string& source, const std::string& defines) {
  if (defines.empty()) return source;
  const auto end = source.find('\n');
  if (end == std::string::npos) return source + "\n" + defines;
  return source.substr(0, end + 1) + defines + source.substr(end + 1);
}

}  // namespace ombrix::engine::gl
