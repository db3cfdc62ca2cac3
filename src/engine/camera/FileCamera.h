// The projection of a perspective camera that the model's file defines. The view keeps the
// camera's vertical field of view and takes its own aspect: a camera whose aspect ratio differs
// from the view's shows more or less to the sides, never a stretched picture, in the viewer and
// in ombrix-render alike.
#pragma once

#include <glm/glm.hpp>

namespace ombrix::engine {

// `zfar` <= `znear` (a camera without a far plane) gives an infinite projection. Depth maps to
// OpenGL's -1..1 clip range in our left-handed view space.
glm::dmat4 fileCameraProjection(double yfov, double znear, double zfar, double viewAspect);
// An orthographic camera keeps its vertical half extent `ymag` and takes the view's aspect for
// the horizontal one (its own `xmag` gives way, as a perspective camera's aspect ratio does).
// `zfar` <= `znear` gives a far plane a long way off.
glm::dmat4 fileCameraOrthographic(double ymag, double znear, double zfar, double viewAspect);

}  // namespace ombrix::engine
