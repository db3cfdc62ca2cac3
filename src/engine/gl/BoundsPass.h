// BoundsPass: each shown mesh's bounding box as twelve edges, white where they are in front of
// the geometry and dark where it hides them; a hidden mesh has none.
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
  // The flat program must be in use for the frame; nodes in `hidden` (ascending) have no box.
  // Returns the draw calls made.
  int draw(const FlatProgram& flat, const Model& model, const std::vector<glm::mat4>& world,
           const std::vector<int>& hidden = {});
  // The edges' end points (two an edge), for tests and the draw above.
  static void edges(const Model& model, const std::vector<glm::mat4>& world,
                    const std::vector<int>& hidden, std::vector<glm::vec3>& out);

 private:
  GlVertexArray vao_;
  GlBuffer vertices_;
  std::vector<glm::vec3> points_;
  std::vector<float> lines_;
};

}  // namespace ombrix::engine::gl
