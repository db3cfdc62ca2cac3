// PivotsPass: a marker at every node's origin (the root's left out): three short lines along the
// node's own axes, X red, Y green and Z blue, of a fixed length in world units whatever the
// node's scale, drawn over the model so that origins inside it show too.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/FlatProgram.h"
#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

class PivotsPass {
 public:
  // Half the width of a marker, in world units (a fitted model is three units across).
  static constexpr float kArm = 0.08f;

  PivotsPass();
  // The flat program must be in use for the frame; nodes in `hidden` (ascending) have no
  // marker. Returns the draw calls made.
  int draw(const FlatProgram& flat, const Model& model, const std::vector<glm::mat4>& world,
           const std::vector<int>& hidden = {});

  // Position and colour floats (FlatProgram's layout), two vertices a line.
  static void markers(const Model& model, const std::vector<glm::mat4>& world,
                      std::vector<float>& out, const std::vector<int>& hidden = {});

 private:
  GlVertexArray vao_;
  GlBuffer vertices_;
  std::vector<float> data_;
};

}  // namespace ombrix::engine::gl
