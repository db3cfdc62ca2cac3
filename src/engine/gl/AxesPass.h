// AxesPass: the world axes, three arrows from the origin along +X (red), +Y (green) and +Z
// (blue), drawn over a cleared depth buffer so that they are always in front of the model.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/gl/FlatProgram.h"
#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

class AxesPass {
 public:
  AxesPass();  // uploads the arrows once
  // The flat program must be in use for the frame. One draw call.
  void draw(const FlatProgram& flat) const;

  // A shaft of diameter 0.04 from 0 to 2.2 and a cone of base diameter 0.3 from 2.1 to its tip
  // at 2.7 per axis, 96 segments around, as position + colour triangles.
  static std::vector<float> arrows();

 private:
  GlVertexArray vao_;
  GlBuffer vertices_;
  GLsizei vertexCount_ = 0;
};

}  // namespace ombrix::engine::gl
