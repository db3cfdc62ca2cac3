// The image stage's curves, as plain functions of one channel. The post-processing shader
// (shaders/post.frag) carries the same formulas; tests hold the two together.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace ombrix::engine::gl {

enum class ToneMapping { None, Aces, Filmic, Reinhard };

// "none", "aces", "filmic", "reinhard"; nothing for any other name.
inline std::optional<ToneMapping> toneMappingNamed(std::string_view name) {
  if (name == "none") return ToneMapping::None;
  if (name == "aces") return ToneMapping::Aces;
  if (name == "filmic") return ToneMapping::Filmic;
  if (name == "reinhard") return ToneMapping::Reinhard;
  return std::nullopt;
}

namespace tone {

// Hable's filmic curve (the one made for Uncharted 2): shoulder and toe of a film stock.
inline float hablePartial(float x) {
  constexpr float A = 0.15f, B = 0.50f, C = 0.10f, D = 0.20f, E = 0.02f, F = 0.30f;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
inline constexpr float kHableWhite = 11.2f;
inline constexpr float kHableExposureBias = 2.0f;
// Extended Reinhard reaches 1 at this input.
inline constexpr float kReinhardWhite = 4.0f;

}  // namespace tone

// Linear light (exposure applied) to display-linear light in 0..1.
inline float toneMap(ToneMapping mode, float x) {
  x = std::max(x, 0.0f);
  float y = x;
  switch (mode) {
    case ToneMapping::None:
      break;
    case ToneMapping::Aces:
      // Narkowicz's fit of the ACES reference rendering and output transforms.
      y = (x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f);
      break;
    case ToneMapping::Filmic:
      y = tone::hablePartial(x * tone::kHableExposureBias) / tone::hablePartial(tone::kHableWhite);
      break;
    case ToneMapping::Reinhard: {
      constexpr float w2 = tone::kReinhardWhite * tone::kReinhardWhite;
      y = x * (1.0f + x / w2) / (1.0f + x);
      break;
    }
  }
  return std::clamp(y, 0.0f, 1.0f);
}

// sRGB transfer in both directions. Decoding is not limited to 0..1: the scene target keeps
// light above white in the same encoding (the curve continued).
inline float srgbFromLinear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
inline float linearFromSrgb(float e) {
  e = std::max(e, 0.0f);
  return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f);
}

// Contrast in perceptual (encoded) values around mid-grey (18 % linear); 1 changes nothing.
inline constexpr float kContrastPivot = 0.461356f;  // srgbFromLinear(0.18)
inline float applyContrast(float encoded, float contrast) {
  return std::clamp((encoded - kContrastPivot) * contrast + kContrastPivot, 0.0f, 1.0f);
}

// The whole chain for one channel of an opaque pixel: stored value (encoded, unbounded) to the
// displayed one.
inline float displayValue(float stored, float exposure, ToneMapping mode, float contrast) {
  return applyContrast(srgbFromLinear(toneMap(mode, linearFromSrgb(stored) * exposure)), contrast);
}

}  // namespace ombrix::engine::gl
