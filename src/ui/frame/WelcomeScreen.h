// The empty viewport: a decorative background (glow, shade, a grid fading toward the edges, two
// drifting blurred discs) under a column with the program's header and backend pill, the drop
// zone that opens the file picker, feature cards and information cards. Blocks rise in one after
// another when it appears; sizes follow the viewport's width (480 px) and height (580, 700 px).
#pragma once

#include <imgui.h>

#include <string_view>

namespace ombrix::ui::frame {

struct WelcomeLayout {
  bool wide = false;     // at least 480 px wide: large title, four feature columns, key hint
  bool tall = false;     // at least 700 px high: 32 px between blocks
  bool fromTop = false;  // at most 580 px high: the column starts at the top
  float blockGap = 24;
  float topPadding = 24;
  int featureColumns = 2;
  int infoColumns = 1;
  float titleSize = 32;
};
// The layout for a viewport of this size in logical pixels.
WelcomeLayout welcomeLayout(float width, float height);
// The column's height (padding included) and where it starts in a viewport `height` high: at
// the top on a low viewport, else centred; in either case below `topInset`, the band an error
// banner takes at the viewport's top.
float welcomeColumnHeight(const WelcomeLayout& layout);
float welcomeColumnTop(const WelcomeLayout& layout, float height, float topInset);

// The backend pill: neutral (white at 3 %, the border, muted text) for the fallback backend;
// green with sparkles for the preferred one.
struct PillLook {
  unsigned fill, border, ink;  // ImU32 colours
  bool sparkles;
};
PillLook backendPillLook(bool preferred);

struct WelcomeInput {
  std::string_view backend = "OpenGL";
  bool vulkan = false;
  ImTextureID logo = nullptr;
  float opacity = 1;
  double shownMs = 0;  // since the screen appeared (the blocks' rise-in)
  double nowMs = 0;    // the background's drift
  float topInset = 0;  // logical pixels at the top kept clear (the error banner's band)
};

// Draws over the region (ImGui pixels) in a window of its own; returns true when the drop zone
// was clicked (the caller opens the picker).
bool welcomeScreen(ImVec2 regionMin, ImVec2 regionMax, const WelcomeInput& input);

}  // namespace ombrix::ui::frame
