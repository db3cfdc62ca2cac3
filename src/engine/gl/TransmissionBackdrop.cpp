/*
 * Copies the viewport's colour from the current draw framebuffer into a half-float texture and
 * builds its mipmaps. The storage is made on the first capture and again only when the viewport's
 * size changes. The framebuffer and texture bindings are read first and put back at the end.
 */
#include "engine/gl/TransmissionBackdrop.h"

#include <algorithm>
#include <bit>

namespace ombrix::engine::gl {

bool TransmissionBackdrop::capture() {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return false;
  GLint target = 0, read = 0, bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  // Whatever texture unit is active keeps its texture.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (!texture_ || width != width_ || height != height_) {
    if (!texture_) texture_ = GlTexture::create();
    if (!fbo_) fbo_ = GlFramebuffer::create();
    width_ = width;
    height_ = height;
    // Enough levels to reach 1 by 1: for 1280 by 720 the bit width of 1280 is 11, and level 10 is
    // 1280 >> 10 = 1 wide, its height raised from 0 to 1.
    levels_ = std::bit_width(static_cast<unsigned>(std::max(width, height)));
    glBindTexture(GL_TEXTURE_2D, texture_.id());
    for (int level = 0; level < levels_; ++level)
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA16F, std::max(width >> level, 1),
                   std::max(height >> level, 1), 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_.id());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.id(),
                           0);
  }
  // A blit takes its source from the read binding, so the framebuffer being drawn to is bound
  // there for the copy.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(target));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_.id());
  // Source and destination have the same size, as resolving a multisampled source requires. The
  // viewport's corner lands at 0, 0 of the texture.
  glBlitFramebuffer(viewport[0], viewport[1], viewport[0] + width, viewport[1] + height, 0, 0,
                    width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, texture_.id());
  // The blit fills level 0 alone; the smaller levels are stale until this runs.
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return true;
}

}  // namespace ombrix::engine::gl
