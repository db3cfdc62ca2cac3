#include "engine/camera/FileCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix::engine {
namespace {

// Normalised device coordinates of a view-space point.
glm::dvec3 ndc(const glm::dmat4& projection, glm::dvec3 p) {
  const glm::dvec4 clip = projection * glm::dvec4(p, 1);
  return glm::dvec3(clip) / clip.w;
}

TEST(FileCameraTest, WithoutAFarPlaneNothingAheadIsCut) {
  const glm::dmat4 p = fileCameraProjection(0.8, 0.1, 0, 4.0 / 3.0);
  EXPECT_NEAR(ndc(p, {0, 0, 0.1}).z, -1, 1e-6);  // the near plane
  for (double distance : {1100.0, 1e6, 1e12}) {
    const double z = ndc(p, {0, 0, distance}).z;
    EXPECT_LT(z, 1) << distance;
    EXPECT_GT(z, 0.99) << distance;
  }
  // Depth still grows with distance, so the depth test orders far surfaces.
  EXPECT_LT(ndc(p, {0, 0, 1000}).z, ndc(p, {0, 0, 1001}).z);
  EXPECT_LT(ndc(p, {0, 0, 0.05}).z, -1);  // nearer than the near plane: cut

  // A camera with a far plane keeps it.
  const glm::dmat4 bounded = fileCameraProjection(0.8, 0.1, 500, 1);
  EXPECT_NEAR(ndc(bounded, {0, 0, 500}).z, 1, 1e-9);
  EXPECT_GT(ndc(bounded, {0, 0, 600}).z, 1);
}

TEST(FileCameraTest, KeepsTheVerticalFieldOfViewAndTheViewsAspect) {
  // Whatever aspect the camera was made for, a square stays square on screen: the view's own
  // aspect scales x, the field of view scales y.
  for (double aspect : {4.0 / 3.0, 1.0, 0.5}) {
    const glm::dmat4 p = fileCameraProjection(0.6, 0.1, 0, aspect);
    const glm::dvec3 corner = ndc(p, {1, 1, 5});
    const double top = std::tan(0.3) * 5;
    EXPECT_NEAR(corner.y, 1 / top, 1e-9) << aspect;
    // Pixels: x spans aspect times as many as y for the same NDC range.
    EXPECT_NEAR(corner.x * aspect, corner.y, 1e-9) << aspect;
  }
}

TEST(FileCameraTest, OrthographicKeepsItsHeightAndTheViewsAspect) {
  for (double aspect : {16.0 / 9.0, 1.0, 0.75}) {
    const glm::dmat4 p = fileCameraOrthographic(2.5, 0.01, 100, aspect);
    // The vertical half extent reaches the top edge at any distance; a square stays square.
    EXPECT_NEAR(ndc(p, {0, 2.5, 3}).y, 1, 1e-9) << aspect;
    EXPECT_NEAR(ndc(p, {0, 2.5, 90}).y, 1, 1e-9) << aspect;
    EXPECT_NEAR(ndc(p, {1, 1, 5}).x * aspect, ndc(p, {1, 1, 5}).y, 1e-9) << aspect;
    EXPECT_NEAR(ndc(p, {0, 0, 100}).z, 1, 1e-9);
  }
  // Without a far plane (or with a broken one) far things are still drawn.
  EXPECT_LT(ndc(fileCameraOrthographic(1, 0, 0, 1), {0, 0, 5000}).z, 1);
}

}  // namespace
}  // namespace ombrix::engine
