// OutlinePass: marks chosen meshes in the finished frame: a solid line of one colour around the
// silhouette of the outlined meshes (seen through whatever hides them), and a faint wash of the
// same colour over the tinted ones. The meshes' coverage goes into a mask of the frame's size,
// one channel each, drawn with the mesh program (so skinned and morphed meshes are marked in
// the pose they show); a full-frame pass then reads the mask's edges into the frame.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/gl/DrawList.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/MeshPass.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class OutlinePass {
 public:
  static Result<OutlinePass> create();

  // Draws into the framebuffer bound now (of `width` x `height` pixels), which it binds again
  // afterwards. The mesh program must be in use with the frame's camera. `outlined` and
  // `tinted` list the items to mark; either may be empty. Returns the draw calls made.
  int draw(MeshPass& mesh, const MeshFrame& frame, DrawList& outlined, DrawList& tinted,
           const glm::vec3& color, int width, int height, float lineWidth);

 private:
  OutlinePass() = default;
  bool resize(int width, int height);

  ShaderProgram program_;
  GLint maskAt_ = -1, colorAt_ = -1, widthAt_ = -1, texelAt_ = -1;
  GlVertexArray vao_;
  GlFramebuffer fbo_;
  GlTexture mask_;
  int width_ = 0, height_ = 0;
};

}  // namespace ombrix::engine::gl
