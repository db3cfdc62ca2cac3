// NormalsPass: each vertex normal of the model as a short line from the vertex outwards, in the
// pose shown now (morph targets, then skinning, then the node's transform), tested against the
// depth of the drawn model.
#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/FlatProgram.h"
#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

class NormalsPass {
 public:
  // More lines than this in one frame are left out: a debugging view of a huge model must not
  // take the memory of several copies of it.
  static constexpr std::size_t kMaxLines = std::size_t{1} << 21;

  NormalsPass();
  // The flat program must be in use for the frame; `world` holds every node's world matrix.
  // `length` is in world units; nodes in `hidden` (ascending) show none. Returns the draw calls
  // made.
  int draw(const FlatProgram& flat, const Model& model, const std::vector<glm::mat4>& world,
           float length, const glm::vec3& color, const std::vector<int>& hidden = {});

  // The lines' end points (two a normal), for tests and the draw above.
  static void lines(const Model& model, const std::vector<glm::mat4>& world, float length,
                    std::vector<glm::vec3>& out, const std::vector<int>& hidden = {});

 private:
  GlVertexArray vao_;
  GlBuffer vertices_;
  std::vector<glm::vec3> points_;
  std::vector<float> data_;
};

}  // namespace ombrix::engine::gl
