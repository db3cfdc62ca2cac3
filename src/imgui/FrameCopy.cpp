/*
 * Places a rendered frame in an ImGui draw list, as a textured quad or, where its pixels map one
 * to one, as a framebuffer copy. add() chooses, returning true for the copy, and stores the frame
 * and position that draw() reads when the renderer reaches the callback. The object must therefore
 * stay alive and unchanged until the draw list has been rendered, and it serves one copy at a
 * time.
 */
#include "imgui/FrameCopy.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>

namespace ombrix::imgui {

bool FrameCopy::add(ImDrawList* dl, const FrameSource& frame, ImVec2 min) {
  const ImVec2 max(min.x + static_cast<float>(frame.width),
                   min.y + static_cast<float>(frame.height));
  const ImGuiIO& io = ImGui::GetIO();
  const bool unscaled = io.DisplayFramebufferScale.x == 1 && io.DisplayFramebufferScale.y == 1;
  // A blit does not blend and lands on whole pixels, so a translucent frame, a scaled display or a
  // position such as 10.5 takes the quad.
  if (!frame.opaque || !frame.readFramebuffer || !unscaled || min.x != std::floor(min.x) ||
      min.y != std::floor(min.y)) {
    // The frame is stored bottom row first.
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(frame.texture)), min,
                 max, ImVec2(0, 1), ImVec2(1, 0));
    return false;
  }
  frame_ = frame;
  x_ = static_cast<int>(min.x);
  y_ = static_cast<int>(min.y);
  dl->AddCallback(&FrameCopy::draw, this);
  return true;
}

void FrameCopy::draw(const ImDrawList*, const ImDrawCmd* cmd) {
  const auto* self = static_cast<const FrameCopy*>(cmd->UserCallbackData);
  const ImDrawData* data = ImGui::GetDrawData();
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);  // the renderer's: the whole framebuffer
  const float fbHeight = static_cast<float>(viewport[3]);
  // The command's clip, as the renderer turns it into a scissor for a quad (a copy is scissored
  // too, and the scissor test is on).
  const ImVec2 clipMin(cmd->ClipRect.x - data->DisplayPos.x, cmd->ClipRect.y - data->DisplayPos.y);
  const ImVec2 clipMax(cmd->ClipRect.z - data->DisplayPos.x, cmd->ClipRect.w - data->DisplayPos.y);
  // A negative width or height would be an error in glScissor.
  if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) return;
  // GL counts rows from the bottom: in a framebuffer 600 high, a clip from y 100 to 300 starts at
  // row 300.
  glScissor(static_cast<int>(clipMin.x), static_cast<int>(fbHeight - clipMax.y),
            static_cast<int>(clipMax.x - clipMin.x), static_cast<int>(clipMax.y - clipMin.y));

  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  // Only the read binding changes, so the copy goes to the framebuffer the renderer is drawing
  // into; the old binding is put back afterwards.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, self->frame_.readFramebuffer);
  const FrameSource& f = self->frame_;
  const int bottom = viewport[3] - self->y_ - f.height;
  glBlitFramebuffer(0, 0, f.width, f.height, self->x_, bottom, self->x_ + f.width,
                    bottom + f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

}  // namespace ombrix::imgui
