/*
 * Sums each triangle's directions of growing u and v at its three corners, then turns the sums
 * into one unit tangent and a sign per vertex. Lists, strips and fans differ only in how they pick
 * corners; all go through the same triangle step.
 */
#include "engine/gl/TangentGenerator.h"

#include <cmath>

namespace ombrix::engine::gl {

std::vector<glm::vec4> generateTangents(const Geometry& g) {
  const std::size_t n = g.positions.size();
  if (!g.tangents.empty() || g.normals.size() != n || g.uv0.size() != n || n == 0) return {};
  if (g.mode != PrimitiveMode::Triangles && g.mode != PrimitiveMode::TriangleStrip &&
      g.mode != PrimitiveMode::TriangleFan)
    return {};
  std::vector<glm::vec3> alongU(n, glm::vec3(0)), alongV(n, glm::vec3(0));
  auto index = [&](std::size_t k) -> std::uint32_t {
    return g.indexed ? g.indices[k] : static_cast<std::uint32_t>(k);
  };
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (a >= n || b >= n || c >= n) return;
    const glm::vec3 e1 = g.positions[b] - g.positions[a], e2 = g.positions[c] - g.positions[a];
    const glm::vec2 d1 = g.uv0[b] - g.uv0[a], d2 = g.uv0[c] - g.uv0[a];
    const float det = d1.x * d2.y - d2.x * d1.y;
    // Written as a negated test so that a NaN determinant is skipped too.
    if (!(std::fabs(det) > 1e-12f)) return;  // no UV area: nothing to learn from it
    const float r = 1.0f / det;
    // Solves e1 = u * d1.x + v * d1.y and e2 = u * d2.x + v * d2.y. With e1 (2,0,0), e2 (0,2,0),
    // d1 (1,0) and d2 (0,1), det is 1, u is (2,0,0) and v is (0,2,0). The lengths are kept, so
    // triangles with more surface per UV unit weigh more.
    const glm::vec3 u = (e1 * d2.y - e2 * d1.y) * r;
    const glm::vec3 v = (e2 * d1.x - e1 * d2.x) * r;
    for (std::uint32_t i : {a, b, c}) {
      alongU[i] += u;
      alongV[i] += v;
    }
  };
  const std::size_t count = g.elementCount();
  if (g.mode == PrimitiveMode::Triangles) {
    for (std::size_t k = 0; k + 2 < count; k += 3) triangle(index(k), index(k + 1), index(k + 2));
  } else if (g.mode == PrimitiveMode::TriangleStrip) {
    // Odd triangles swap their first two corners to keep one winding: k = 1 gives elements 2, 1,
    // 3.
    for (std::size_t k = 0; k + 2 < count; ++k)
      k % 2 ? triangle(index(k + 1), index(k), index(k + 2))
            : triangle(index(k), index(k + 1), index(k + 2));
  } else {
    for (std::size_t k = 1; k + 1 < count; ++k) triangle(index(0), index(k), index(k + 1));
  }
  std::vector<glm::vec4> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 normal = g.normals[i];
    // Removes the part along the normal, which needs a normal of unit length to leave a
    // perpendicular tangent.
    glm::vec3 t = alongU[i] - normal * glm::dot(normal, alongU[i]);
    const float length = glm::length(t);
    if (!(length > 1e-12f) || !std::isfinite(length)) {
      // No usable UV direction: any tangent perpendicular to the normal.
      const glm::vec3 helper = std::fabs(normal.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      t = glm::cross(helper, normal);
      const float l = glm::length(t);
      // A zero normal gives a zero cross product, and the x axis stands in.
      t = l > 0 ? t / l : glm::vec3(1, 0, 0);
    } else {
      t /= length;
    }
    // glTF's images start at the top: a normal map's +Y (up in the picture) runs toward smaller
    // v, and the file's bitangent cross(normal, tangent) * w follows it.
    const float w = glm::dot(glm::cross(normal, t), alongV[i]) > 0 ? -1.0f : 1.0f;
    out[i] = glm::vec4(t, w);
  }
  return out;
}

}  // namespace ombrix::engine::gl
