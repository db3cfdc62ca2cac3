// FrameCopy: puts a finished 3D frame into an ImGui draw list as a copy of its pixels rather than
// as a textured quad. On a software rasteriser a blended quad shades and blends every pixel; a
// framebuffer copy of an opaque frame moves the same bytes for a fraction of that. The copy
// lands exactly where the quad would: at whole pixels, unscaled, inside the command's clip.
#pragma once

#include <imgui.h>

namespace ombrix::imgui {

struct FrameSource {
  unsigned readFramebuffer = 0;  // holds the frame as its colour attachment, bottom row first
  unsigned texture = 0;
  int width = 0;
  int height = 0;
  bool opaque = false;  // every pixel's alpha is one
};

class FrameCopy {
 public:
  // Adds the frame with its top-left corner at `min`. An opaque frame at a whole-pixel position
  // is copied; any other is drawn as the quad it always was (its transparent pixels blend over
  // what lies under it). Returns whether it was copied: then it covers [min, min + size) fully
  // and opaquely. The object must outlive the frame's drawing (the copy runs from the list).
  bool add(ImDrawList* dl, const FrameSource& frame, ImVec2 min);

 private:
  static void draw(const ImDrawList* list, const ImDrawCmd* cmd);

  FrameSource frame_;
  int x_ = 0, y_ = 0;  // top-left corner, framebuffer pixels from the window's top-left
};

}  // namespace ombrix::imgui
