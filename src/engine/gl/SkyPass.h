// SkyPass: the environment drawn behind the scene, over the clear colour and under everything
// else (no depth written).
#pragma once

#include <glm/glm.hpp>

#include "engine/gl/EnvironmentMaps.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class SkyPass {
 public:
  static Result<SkyPass> create();
  // `rotation` turns world directions into the environment's.
  void draw(const EnvironmentLight& light, const glm::mat4& viewProjection,
            const glm::mat3& rotation);

 private:
  ShaderProgram program_;
  GLint inverseViewProjection_ = -1, rotation_ = -1, lod_ = -1;
  GlVertexArray vao_;
};

}  // namespace ombrix::engine::gl
