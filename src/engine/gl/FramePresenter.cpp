/*
 * Puts a finished frame into a window's framebuffer, either by a plain blit or by a blended draw
 * over a cleared background. The blended path makes its shader and vertex array on first use and
 * keeps them; it reads the frame's own texture and changes that texture's filter just for the
 * draw.
 */
#include "engine/gl/FramePresenter.h"

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

void FramePresenter::copy(const FrameTarget& frame, GLuint framebuffer, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.readFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // At equal size nearest copies each pixel exactly; a stretched copy is smoothed.
  const bool same = width == frame.width() && height == frame.height();
  glBlitFramebuffer(0, 0, frame.width(), frame.height(), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Result<void> FramePresenter::presentOver(const FrameTarget& frame, GLuint framebuffer, int width,
                                         int height, const glm::vec3& background) {
  // A failed build leaves program_ empty, so the next call tries again.
  if (!program_) {
    auto program =
        ShaderProgram::build("present", shaders::presentVertex(), shaders::presentFragment());
    if (!program) return Error{program.error()};
    program->bindSampler("u_frame", 0);
    program_.emplace(std::move(*program));
    vao_ = GlVertexArray::create();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // The scissor test limits glClear too, so it goes off before the clear.
  glDisable(GL_SCISSOR_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glClearColor(background.r, background.g, background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Half-covered red, stored as (0.5, 0, 0, 0.5), over white gives (1, 0.5, 0.5).
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the frame's colour is premultiplied
  program_->use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frame.texture().id);
  // Filtered while stretched, exact (nearest) for everyone else who reads the frame.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindVertexArray(vao_.id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Back to nearest, as FrameTarget::resize set it, while the texture is still bound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return {};
}

}  // namespace ombrix::engine::gl
