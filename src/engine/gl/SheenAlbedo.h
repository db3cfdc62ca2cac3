// The sheen layer's "Charlie" microfibre lobe (Conty and Kulla) on the CPU: its distribution and
// visibility as the mesh shader evaluates them, and the table of its directional albedo
// E(cos theta, sheen roughness) that scales the base layer under the sheen. The table is
// integrated numerically once, when a sheen material is first drawn (cheaper in code and
// truer than a fitted curve).
#pragma once

#include <vector>

namespace ombrix::engine::gl {

// The sheen roughness the lobe is evaluated with: 1 / alpha is an exponent, so very small values
// are raised to this floor (the shader does the same).
inline constexpr float kMinSheenAlpha = 0.07f;

float sheenDistribution(float nh, float alpha);
float sheenVisibility(float nl, float nv, float alpha);

// E(mu, r) = the integral over the hemisphere of D * V * cos(theta_l), for the viewing angle's
// cosine mu and sheen roughness r; `size` x `size` values, rows by roughness, each cell at its
// centre ((i + 0.5) / size).
std::vector<float> sheenAlbedoTable(int size);
float sheenAlbedo(float mu, float roughness);  // one value, as the table holds it

inline constexpr int kSheenAlbedoSize = 32;

}  // namespace ombrix::engine::gl
