/*
 * Turns the float scene texture into the displayed frame with one draw, preceded by bloom when
 * that is on. run sets the GL state and the vertex array that bloom also draws with; bloom shrinks
 * the scene level by level, then adds the levels back up into the largest, which run binds next to
 * the scene. The levels depend only on the frame's size and are kept until it changes.
 */
#include "engine/gl/FramePost.h"

#include <algorithm>

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

Result<FramePost> FramePost::create() {
  auto post = ShaderProgram::build("post", shaders::presentVertex(), shaders::postFragment());
  if (!post) return Error{post.error()};
  auto bloom = ShaderProgram::build("bloom", shaders::presentVertex(), shaders::bloomFragment());
  if (!bloom) return Error{bloom.error()};
  FramePost p;
  p.post_ = std::move(*post);
  p.bloom_ = std::move(*bloom);
  // The units have to match those run binds: the scene on 0, the bloom on 1.
  p.post_.bindSampler("u_scene", 0);
  p.post_.bindSampler("u_bloom", 1);
  // The list fills the struct by position, so its order has to follow the declaration in the
  // header. All members are GLint, and the compiler would not notice a swap.
  p.u_ = {p.post_.location("u_exposure"),       p.post_.location("u_toneMapping"),
          p.post_.location("u_contrast"),       p.post_.location("u_bloomIntensity"),
          p.post_.location("u_vignetteWeight"), p.post_.location("u_aspect"),
          p.post_.location("u_background")};
  p.bloom_.bindSampler("u_source", 0);
  p.b_ = {p.bloom_.location("u_texel"), p.bloom_.location("u_mode"),
          p.bloom_.location("u_exposure"), p.bloom_.location("u_threshold")};
  glUseProgram(0);
  p.vao_ = GlVertexArray::create();
  return p;
}

void FramePost::bloom(GLuint scene, int width, int height, float exposure) {
  if (width != bloomWidth_ || height != bloomHeight_) {
    // Sides are halved and rounded down until the smaller one is below 16: a 100x60 frame gets
    // 50x30 and 25x15.
    levels_.clear();
    int w = width, h = height;
    // Levels below 8 texels would spread a spot's glow over the whole frame.
    for (int i = 0; i < kBloomLevels && std::min(w, h) >= 16; ++i) {
      w /= 2;
      h /= 2;
      Level l{GlTexture::create(), GlFramebuffer::create(), w, h};
      glBindTexture(GL_TEXTURE_2D, l.texture.id());
      // Half floats keep light above 1, which an 8-bit level would clip.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindFramebuffer(GL_FRAMEBUFFER, l.framebuffer.id());
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, l.texture.id(),
                             0);
      levels_.push_back(std::move(l));
    }
    bloomWidth_ = width;
    bloomHeight_ = height;
  }
  bloom_.use();
  setUniform(b_.exposure, exposure);
  setUniform(b_.threshold, kBloomThreshold);
  glActiveTexture(GL_TEXTURE0);
  GLuint source = scene;
  int sw = width, sh = height;
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    const Level& l = levels_[i];
    glBindFramebuffer(GL_FRAMEBUFFER, l.framebuffer.id());
    glViewport(0, 0, l.width, l.height);
    glBindTexture(GL_TEXTURE_2D, source);
    setUniform(b_.mode, i == 0 ? 0 : 1);
    // This is the texel size of the texture being read, not of the level being drawn.
    setUniform(b_.texel, glm::vec2(1.0f / static_cast<float>(sw), 1.0f / static_cast<float>(sh)));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    source = l.texture.id();
    sw = l.width;
    sh = l.height;
  }
  // Back up the chain: each level gets the enlarged smaller one added.
  glEnable(GL_BLEND);
  // Plain addition, smallest level first, so that a level already holds the smaller ones when it
  // is added to the next.
  glBlendFunc(GL_ONE, GL_ONE);
  setUniform(b_.mode, 2);
  for (std::size_t i = levels_.size() - 1; i > 0; --i) {
    const Level& from = levels_[i];
    const Level& to = levels_[i - 1];
    glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer.id());
    glViewport(0, 0, to.width, to.height);
    glBindTexture(GL_TEXTURE_2D, from.texture.id());
    setUniform(b_.texel, glm::vec2(1.0f / static_cast<float>(from.width),
                                   1.0f / static_cast<float>(from.height)));
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glDisable(GL_BLEND);
}

void FramePost::run(GLuint scene, int width, int height, GLuint target,
                    const PostSettings& settings) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_MULTISAMPLE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBindVertexArray(vao_.id());
  bool bloomOn = settings.bloom && settings.bloomIntensity > 0 && !settings.bypass;
  if (bloomOn) bloom(scene, width, height, settings.exposure);
  bloomOn = bloomOn && !levels_.empty();

  // bloom leaves its own framebuffer, viewport and program set, so all three are set after it.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  post_.use();
  // Uniforms keep their values between frames, so both branches write the same five; bypass writes
  // neutral ones. The background below applies in either case.
  if (settings.bypass) {
    setUniform(u_.exposure, 1.0f);
    setUniform(u_.toneMapping, 0);
    setUniform(u_.contrast, 1.0f);
    setUniform(u_.bloomIntensity, 0.0f);
    setUniform(u_.vignetteWeight, 0.0f);
  } else {
    setUniform(u_.exposure, settings.exposure);
    setUniform(u_.toneMapping, static_cast<int>(settings.toneMapping));
    setUniform(u_.contrast, settings.contrast);
    // The chain adds every level onto the one above: the mean of the levels is the glow.
    setUniform(u_.bloomIntensity,
               bloomOn ? settings.bloomIntensity / static_cast<float>(levels_.size()) : 0.0f);
    setUniform(u_.vignetteWeight, settings.vignette ? settings.vignetteWeight : 0.0f);
  }
  setUniform(u_.background, glm::vec4(glm::vec3(settings.background) * settings.background.a,
                                      settings.background.a));
  const float larger = static_cast<float>(std::max(width, height));
  // The longer side becomes 1: 1920x1080 gives (1, 0.5625).
  setUniform(u_.aspect,
             glm::vec2(static_cast<float>(width) / larger, static_cast<float>(height) / larger));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloomOn ? levels_[0].texture.id() : 0);
  // Unit 0 comes last and so stays the active one for whatever binds a texture next.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // Of the states switched off at the start only multisampling comes back on; the next draw has to
  // set the others it needs.
  glEnable(GL_MULTISAMPLE);
}

}  // namespace ombrix::engine::gl
