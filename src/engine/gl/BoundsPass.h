// BoundsPass: each mesh's bounding box as twelve edges, white where they are in front of the
// geometry and dark where it hides them.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/FlatProgram.h"
#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

class BoundsPass {
 public:
  BoundsPass();
  // The flat program must be in use for the frame. Returns the draw calls made.
  int draw(const FlatProgram& flat, const Model& model, const std::vector<glm::mat4>& world);

 private:
  GlVertexArray vao_;
  GlBuffer vertices_;
  std::vector<float> lines_;
};

}  // namespace ombrix::engine::gl
