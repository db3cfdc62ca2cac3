#include "engine/gl/FrameBlur.h"

#include <algorithm>

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

Result<std::unique_ptr<FrameBlur>> FrameBlur::create() {
  auto program = ShaderProgram::build("blur", shaders::presentVertex(), shaders::blurFragment());
  if (!program) return Error{program.error()};
  std::unique_ptr<FrameBlur> blur(new FrameBlur());
  blur->program_ = std::move(*program);
  blur->step_ = blur->program_.location("u_step");
  blur->program_.bindSampler("u_source", 0);
  glUseProgram(0);
  blur->vao_ = GlVertexArray::create();
  return blur;
}

FrameTexture FrameBlur::run(GLuint source, int width, int height) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  if (w != width_ || h != height_) {
    for (int i = 0; i < 2; ++i) {
      textures_[i] = GlTexture::create();
      glBindTexture(GL_TEXTURE_2D, textures_[i].id());
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      framebuffers_[i] = GlFramebuffer::create();
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i].id());
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[i].id(),
                             0);
    }
    width_ = w;
    height_ = h;
  }
  // Half size by a filtered copy: each texel the mean of four.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers_[0].id());
  glBlitFramebuffer(0, 0, width, height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, w, h);
  program_.use();
  glBindVertexArray(vao_.id());
  pass(textures_[0].id(), 1, {1.0f / static_cast<float>(w), 0});
  pass(textures_[1].id(), 0, {0, 1.0f / static_cast<float>(h)});
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return {textures_[0].id(), w, h};
}

void FrameBlur::pass(GLuint from, int to, const glm::vec2& step) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[to].id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, from);
  setUniform(step_, step);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace ombrix::engine::gl
