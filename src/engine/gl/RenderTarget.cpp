/*
 * Keeps an off-screen frame in two forms: multisampled renderbuffers to draw into and a
 * single-sampled texture to read from. After a successful resize(), a frame runs through
 * bindForDrawing(), the drawing itself and resolve(). blitTo(), presentOver() and readPixels()
 * then use the resolved copy, so without resolve() they would see older contents.
 */
#include "engine/gl/RenderTarget.h"

#include "engine/gl/ShaderProgram.h"
#include "engine/gl/Shaders.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ombrix::engine::gl {

Result<void> RenderTarget::resize(int width, int height) {
  // A zero-sized attachment would make the framebuffer incomplete, so the smallest target is 1 x
  // 1.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // msaa_ is tested too, so that the first call builds the storage whatever size is recorded.
  if (width == width_ && height == height_ && msaa_) return {};

  // The limit is checked before anything is replaced, so an oversized request leaves the current
  // buffers and size as they were.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width > maxSize || height > maxSize)
    return Error{"render size " + std::to_string(width) + "x" + std::to_string(height) +
                 " exceeds the GPU limit of " + std::to_string(maxSize)};

  msaa_ = GlFramebuffer::create();
  msaaColor_ = GlRenderbuffer::create();
  msaaDepth_ = GlRenderbuffer::create();
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_.id());
  // Colour and depth must have the same sample count, or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_.id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, msaa_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            msaaDepth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Error{"the multisampled framebuffer is incomplete"};

  resolved_ = GlFramebuffer::create();
  resolvedColor_ = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, resolvedColor_.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 exists, and the default minifying filter expects mipmaps, so it has to be changed
  // before the texture can be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, resolved_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColor_.id(),
                         0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Error{"the resolve framebuffer is incomplete"};
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  width_ = width;
  height_ = height;
  return {};
}

void RenderTarget::bindForDrawing() const {
  glBindFramebuffer(GL_FRAMEBUFFER, msaa_.id());
  glViewport(0, 0, width_, height_);
}

void RenderTarget::resolve() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.id());
  // Blitting from a multisampled to a single-sampled framebuffer combines the samples. Both
  // rectangles must have the same size for this, so any scaling waits for blitTo(). Depth is not
  // copied.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The default framebuffer is bound afterwards, so further drawing into this target needs
  // bindForDrawing() again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies the resolved pixels without blending, alpha included; presentOver() is the one that puts
// a background behind them.
void RenderTarget::blitTo(GLuint framebuffer, int width, int height) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // The render buffer has the surface's size in layout pixels; on a high-density display the
  // window has more pixels than that and the frame is scaled up to fill it.
  const bool same = width == width_ && height == height_;
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Result<void> RenderTarget::presentOver(GLuint framebuffer, int width, int height,
                                       const float background[3]) {
  // The program is built on first use. If that fails, present_ stays empty and the next call tries
  // again.
  if (!present_) {
    auto program =
        ShaderProgram::build("present", shaders::presentVertex(), shaders::presentFragment());
    if (!program) return Error{program.error()};
    present_ = program->release();
    presentVao_ = GlVertexArray::create();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // The scissor box would also cut off the clear below, leaving old pixels outside it.
  glDisable(GL_SCISSOR_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glClearColor(background[0], background[1], background[2], 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // A premultiplied 0.5 at alpha 0.5 over a background of 0.2 gives 0.5 + 0.2 * 0.5 = 0.6. The
  // alpha becomes 0.5 + 1 * 0.5 = 1, so the result is opaque.
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the frame's colour is premultiplied
  glUseProgram(present_.id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolvedColor_.id());
  // Linear filtering smooths the frame when the target has another size. The filter belongs to the
  // texture object, so the nearest setting from resize() is put back after the draw.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glUniform1i(glGetUniformLocation(present_.id(), "u_frame"), 0);
  glBindVertexArray(presentVao_.id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return {};
}

std::vector<std::uint8_t> RenderTarget::readPixels() const {
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.id());
  // Rows must be packed without padding to match `row`: with an alignment of 8, a row of 3 pixels
  // would take 16 bytes instead of 12 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // OpenGL's rows start at the bottom.
  std::vector<std::uint8_t> line(row);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 then 1 and 3 change places,
  // and row 2 stays.
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height_ - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
  return pixels;
}

}  // namespace ombrix::engine::gl
