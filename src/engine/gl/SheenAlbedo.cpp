/*
 * Evaluates the sheen lobe for given cosines and integrates it over the light directions.
 * sheenAlbedoTable calls sheenAlbedo for each cell, and that sums sheenDistribution times
 * sheenVisibility over 48 by 48 directions, so a table of size 32 costs 1024 sums of 2304 samples.
 */
#include "engine/gl/SheenAlbedo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix::engine::gl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float mix(float a, float b, float t) {
  return a + (b - a) * t;
}

// Blends two coefficient sets by (1 - alpha) squared: alpha 1 gives the first set, alpha 0 the
// second.
float sheenL(float x, float alpha) {
  const float t = (1.0f - alpha) * (1.0f - alpha);
  const float a = mix(21.5473f, 25.3245f, t);
  const float b = mix(3.82987f, 3.32435f, t);
  const float c = mix(0.19823f, 0.16801f, t);
  const float d = mix(-1.97760f, -1.27393f, t);
  const float e = mix(-4.32054f, -4.85967f, t);
  return a / (1.0f + b * std::pow(x, c)) + d * x + e;
}

// Above 0.5 the curve is mirrored about its value there; at 0.5 both branches give exp(L(0.5)), so
// they meet without a step.
float sheenLambda(float cosTheta, float alpha) {
  return std::abs(cosTheta) < 0.5f
             ? std::exp(sheenL(cosTheta, alpha))
             : std::exp(2.0f * sheenL(0.5f, alpha) - sheenL(1.0f - cosTheta, alpha));
}

}  // namespace

float sheenDistribution(float nh, float alpha) {
  const float invR = 1.0f / alpha;
  // Rounding can push nh just past 1; the floor keeps pow from a negative base and a NaN.
  const float sin2h = std::max(1.0f - nh * nh, 0.0f);
  return (2.0f + invR) * std::pow(sin2h, invR * 0.5f) / (2.0f * kPi);
}

float sheenVisibility(float nl, float nv, float alpha) {
  return 1.0f / ((1.0f + sheenLambda(nv, alpha) + sheenLambda(nl, alpha)) * (4.0f * nv * nl));
}

float sheenAlbedo(float mu, float roughness) {
  // Midpoint sums over the hemisphere of light directions; the lobe is symmetric about the
  // plane of the view, so half the azimuths count twice.
  constexpr int kTheta = 48, kPhi = 48;
  const float alpha = std::max(roughness, kMinSheenAlpha);
  // At mu 0 the visibility would divide by zero.
  mu = std::clamp(mu, 1e-3f, 1.0f);
  const float vx = std::sqrt(1.0f - mu * mu), vz = mu;
  double sum = 0;
  const float dTheta = 0.5f * kPi / kTheta, dPhi = kPi / kPhi;
  for (int i = 0; i < kTheta; ++i) {
    const float theta = (static_cast<float>(i) + 0.5f) * dTheta;
    const float nl = std::cos(theta), sinTheta = std::sin(theta);
    for (int j = 0; j < kPhi; ++j) {
      const float phi = (static_cast<float>(j) + 0.5f) * dPhi;
      const float lx = sinTheta * std::cos(phi), ly = sinTheta * std::sin(phi);
      const float hx = lx + vx, hy = ly, hz = nl + vz;
      const float nh = hz / std::sqrt(hx * hx + hy * hy + hz * hz);
      const float f = sheenDistribution(nh, alpha) * sheenVisibility(nl, mu, alpha);
      // sinTheta weights each sample by its solid angle, which shrinks toward the pole.
      sum += static_cast<double>(f * nl * sinTheta);
    }
  }
  return static_cast<float>(2.0 * sum * dTheta * dPhi);
}

// With size 32, rows 0 and 1 (roughness 0.016 and 0.047) both fall under kMinSheenAlpha and hold
// equal values.
std::vector<float> sheenAlbedoTable(int size) {
  std::vector<float> table(static_cast<std::size_t>(size * size));
  for (int r = 0; r < size; ++r)
    for (int m = 0; m < size; ++m)
      table[static_cast<std::size_t>(r * size + m)] =
          sheenAlbedo((static_cast<float>(m) + 0.5f) / static_cast<float>(size),
                      (static_cast<float>(r) + 0.5f) / static_cast<float>(size));
  return table;
}

}  // namespace ombrix::engine::gl
