// TransmissionBackdrop: a copy of what the frame shows before its transmissive surfaces are
// drawn, with mipmaps, for those surfaces to read the light behind them (sharp through smooth
// glass, blurred through rough).
#pragma once

#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

class TransmissionBackdrop {
 public:
  // Copies the bound draw framebuffer's colour (resolving its samples) over the viewport and
  // rebuilds the mipmaps; the draw framebuffer stays bound. False when there is nothing to copy.
  bool capture();
  GLuint texture() const { return texture_.id(); }
  float maxLod() const { return static_cast<float>(levels_ - 1); }

 private:
  GlTexture texture_;
  GlFramebuffer fbo_;
  int width_ = 0, height_ = 0, levels_ = 1;
};

}  // namespace ombrix::engine::gl
