// FramePresenter: shows a finished frame in a window's framebuffer, stretched to the size given.
// An opaque frame is copied; a transparent one is drawn over a background colour, which shows
// where the frame is transparent (partly covered pixels blend).
#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/gl/FrameTarget.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class FramePresenter {
 public:
  // Copies the frame into `framebuffer`.
  static void copy(const FrameTarget& frame, GLuint framebuffer, int width, int height);
  // Draws the frame over `background`. Fails only when its program cannot be made.
  Result<void> presentOver(const FrameTarget& frame, GLuint framebuffer, int width, int height,
                           const glm::vec3& background);

 private:
  std::optional<ShaderProgram> program_;
  GlVertexArray vao_;
};

}  // namespace ombrix::engine::gl
