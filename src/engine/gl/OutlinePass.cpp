/*
 * Draws the chosen meshes into a two-channel coverage mask, then blends an outline and a wash
 * computed from that mask over the frame. create() builds the program and the GL objects, resize()
 * gives the mask its storage when the frame size changes, and draw() runs both steps. Depth
 * testing is off while the mask is filled, so meshes hidden in the frame are covered too.
 */
#include "engine/gl/OutlinePass.h"

#include <algorithm>

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {
namespace {

// The mask holds coverage as 0 (covered) on a cleared 1: blending with zero factors writes 0
// whatever colour the mesh program gives, and a discarded (alpha-masked) fragment writes
// nothing. Red: outlined meshes; green: tinted ones.
constexpr const char* kFragment = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_mask;
uniform vec3 u_color;
uniform float u_width;
uniform vec2 u_texel;
void main() {
  vec2 here = texture(u_mask, v_uv).rg;
  float inside = 1.0 - here.r;
  float edge = 0.0;
  int reach = int(ceil(u_width));
  for (int y = -reach; y <= reach; ++y) {
    for (int x = -reach; x <= reach; ++x) {
      float d = length(vec2(x, y));
      if (d > u_width + 0.5) continue;
      float covered = 1.0 - texture(u_mask, v_uv + vec2(x, y) * u_texel).r;
      edge = max(edge, covered * clamp(u_width + 0.5 - d, 0.0, 1.0));
    }
  }
  float line = edge * (1.0 - inside);
  float wash = (1.0 - here.g) * 0.18;
  float a = max(line, wash * (1.0 - line));
  if (a <= 0.0) discard;
  o_color = vec4(u_color, a);
}
)";

}  // namespace

Result<OutlinePass> OutlinePass::create() {
  auto built = ShaderProgram::build("outline", shaders::presentVertex(), kFragment);
  if (!built) return Error{built.error()};
  OutlinePass pass;
  pass.program_ = std::move(*built);
  pass.maskAt_ = pass.program_.location("u_mask");
  pass.colorAt_ = pass.program_.location("u_color");
  pass.widthAt_ = pass.program_.location("u_width");
  pass.texelAt_ = pass.program_.location("u_texel");
  pass.vao_ = GlVertexArray::create();
  pass.fbo_ = GlFramebuffer::create();
  pass.mask_ = GlTexture::create();
  return pass;
}

// Sizes the mask and attaches it to fbo_. An unchanged size returns early without binding
// anything, so draw() binds the framebuffer itself.
bool OutlinePass::resize(int width, int height) {
  if (width == width_ && height == height_) return true;
  glBindTexture(GL_TEXTURE_2D, mask_.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, width, height, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mask_.id(), 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // A failed size is stored as 0 x 0, so the next call with a real size tries again instead of
  // returning early.
  width_ = complete ? width : 0;
  height_ = complete ? height : 0;
  return complete;
}

int OutlinePass::draw(MeshPass& mesh, const MeshFrame& frame, DrawList& outlined, DrawList& tinted,
                      const glm::vec3& color, int width, int height, float lineWidth) {
  // With nothing to mark, this returns before any GL state is touched.
  if (outlined.solid().empty() && outlined.blended().empty() && tinted.solid().empty() &&
      tinted.blended().empty())
    return 0;
  // This must be read before resize(), which may bind the mask's own framebuffer.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  if (width <= 0 || height <= 0 || !resize(width, height)) return 0;

  int calls = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.id());
  glViewport(0, 0, width, height);
  // glClear obeys the colour mask, so all channels are opened first for the clear to reach them.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ZERO);
  auto cover = [&](DrawList& list, bool red) {
    // Only one channel is writable per list, so a mesh in both lists gets both marks and neither
    // pass disturbs the other's coverage.
    glColorMask(red, !red, GL_FALSE, GL_FALSE);
    list.uploadInstances();
    for (const DrawItem& item : list.solid()) {
      mesh.draw(frame, list, item);
      ++calls;
    }
    for (const DrawItem& item : list.blended()) {
      mesh.draw(frame, list, item);
      ++calls;
    }
  };
  mesh.resume();
  cover(outlined, true);
  cover(tinted, false);
  // The full-frame triangle must be filled, whatever polygon mode the mesh draws left behind.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(0, 0, width, height);
  glDisable(GL_CULL_FACE);
  // Alpha has its own factors so that an opaque frame stays opaque: a wash of 0.18 gives 0.18 + 1
  // * 0.82 = 1, where GL_SRC_ALPHA for alpha as well would give about 0.85.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program_.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, mask_.id());
  setUniform(maskAt_, 0);
  setUniform(colorAt_, color);
  // The upper bound limits the shader's search: width 8 visits at most 17 x 17 = 289 offsets per
  // pixel. At width 2, a covered texel 2 pixels away gives an edge of 2 + 0.5 - 2 = 0.5, which
  // softens the rim.
  setUniform(widthAt_, std::clamp(lineWidth, 1.0f, 8.0f));
  // Converts pixel offsets to texture coordinates: in a frame 200 pixels wide, one pixel is 0.005.
  setUniform(texelAt_,
             glm::vec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)));
  // The core profile needs a vertex array bound for drawing, even though this one is given no
  // buffers.
  glBindVertexArray(vao_.id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++calls;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  return calls;
}

}  // namespace ombrix::engine::gl
