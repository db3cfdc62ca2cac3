// GridPass: the procedural ground grid, a square plane on y = 0 facing +Y, blended over what is
// behind it and seen from both sides.
#pragma once

#include <glm/glm.hpp>

#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

struct GridSettings {
  bool visible = true;
  float size = 50;
  glm::vec3 mainColor{0.1f};
  glm::vec3 lineColor{0.15f};
  float gridRatio = 1;
  float majorUnitFrequency = 5;
  float minorUnitVisibility = 0.3f;
  float opacity = 0.8f;
  glm::vec3 offset{0};
};

class GridPass {
 public:
  static Result<GridPass> create();
  // One draw call; blending is the caller's.
  void draw(const glm::mat4& viewProjection, const GridSettings& grid) const;

 private:
  GridPass() = default;
  ShaderProgram program_;
  struct {
    GLint viewProjection = -1, model = -1, mainColor = -1, lineColor = -1, gridRatio = -1,
          majorUnitFrequency = -1, minorUnitVisibility = -1, opacity = -1, offset = -1;
  } u_;
  GlVertexArray vao_;
  GlBuffer vertices_;
};

}  // namespace ombrix::engine::gl
