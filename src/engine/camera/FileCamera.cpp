#include "engine/camera/FileCamera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace ombrix::engine {

glm::dmat4 fileCameraProjection(double yfov, double znear, double zfar, double viewAspect) {
  const double aspect = viewAspect > 0 ? viewAspect : 1.0;
  if (zfar > znear) return glm::perspectiveLH_NO(yfov, aspect, znear, zfar);
  // The limit of perspectiveLH_NO as the far plane recedes, less a hair so that points at the
  // far end still land inside the clip range after rounding.
  constexpr double kEpsilon = 2.4e-7;
  const double f = 1.0 / std::tan(yfov / 2);
  glm::dmat4 m(0.0);
  m[0][0] = f / aspect;
  m[1][1] = f;
  m[2][2] = 1.0 - kEpsilon;
  m[2][3] = 1.0;
  m[3][2] = -(2.0 - kEpsilon) * znear;
  return m;
}

glm::dmat4 fileCameraOrthographic(double ymag, double znear, double zfar, double viewAspect) {
  const double aspect = viewAspect > 0 ? viewAspect : 1.0;
  const double y = std::abs(ymag) > 0 ? std::abs(ymag) : 1.0;
  const double far = zfar > znear ? zfar : znear + 1e6 * y;
  return glm::orthoLH_NO(-y * aspect, y * aspect, -y, y, znear, far);
}

}  // namespace ombrix::engine
