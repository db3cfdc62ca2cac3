// The widget gallery: every widget of the kit in each of its states on one 1280 x 800 page,
// drawn headless into an image. Used by the ui-gallery tool and by the kit's image tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace ombrix::gallery {

inline constexpr int kWidth = 1280, kHeight = 800;

// A place on the page where a colour of the theme is drawn opaque: `exact` colour somewhere in
// the rectangle (text: on a fully covered pixel; fills: everywhere in it).
struct Probe {
  std::string name;
  int x0, y0, x1, y1;
  std::uint32_t rgb;  // 0xRRGGBB
  bool everywhere;    // a fill: every pixel of the rectangle has the colour
};

struct Page {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first
  std::vector<Probe> probes;
};

// Draws the page with Dear ImGui in the current OpenGL 3.3 context (the caller makes one).
Result<Page> renderGallery();

}  // namespace ombrix::gallery
