// Drawing helpers on an ImGui draw list, in ImGui's pixels: soft shadows, CSS-style borders,
// gradients, the keyboard focus outline, text set on a line box, icons, and the blurred
// backdrop of translucent overlays.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "ui/kit/Theme.h"

namespace ombrix::ui::kit {

class Kit;

// A box shadow of the rectangle (offsets, blur and spread scaled by `scale`), faded as a
// Gaussian of half the blur radius, as the CSS shadow is. `opacity` multiplies every layer.
void drawShadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow,
                float scale, float opacity = 1);

void fillRect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color, float rounding);
// A border of `width` pixels inside the rectangle's edge (CSS's border box).
void strokeRect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color, float rounding, float width);

// A rounded rectangle filled with a linear gradient at a CSS angle (0deg points up, 90deg
// right), colour and alpha interpolated.
void linearGradientRect(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, float angleDeg,
                        ImU32 from, ImU32 to);
// A horizontal line of `height` pixels running from transparent at both ends to `color` in the
// middle.
void fadedLine(ImDrawList* dl, ImVec2 min, float width, float height, ImU32 color);
// An elliptical glow: `color` at the centre, transparent at the edge.
void radialGlow(ImDrawList* dl, ImVec2 centre, float radiusX, float radiusY, ImU32 color);

// The keyboard focus outline: 2 px of accent, 2 px outside the control's edge.
void focusOutline(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, float scale);

// The blurred backdrop of a translucent overlay: `blurred` is a blurred copy of what lies
// behind (the 3D view), uvMin..uvMax the part of it under the rectangle; it is drawn clipped
// to the rounded rectangle and `fill` (the overlay's translucent colour) over it.
void drawBackdrop(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, ImTextureID blurred,
                  ImVec2 uvMin, ImVec2 uvMax, ImU32 fill);

// Text on a line box of `lineHeight` pixels whose top is at `top`: the font's height centred
// in the line, as a browser sets a line.
void textOnLine(ImDrawList* dl, ImFont* font, float x, float top, float lineHeight, ImU32 color,
                std::string_view text);
ImVec2 measure(ImFont* font, std::string_view text);
// `text` cut with an ellipsis to fit `width` pixels, never inside a UTF-8 sequence.
std::string fitText(ImFont* font, std::string_view text, float width);
// An icon glyph `size` pixels square with its top-left corner at `pos`.
void drawIcon(ImDrawList* dl, ImFont* iconFont, ImVec2 pos, float size, ImU32 color,
              std::string_view glyph);
// A 12 px chevron or check drawn as strokes (crisper than a glyph at small sizes).
void drawCheck(ImDrawList* dl, ImVec2 min, float size, ImU32 color, float scale);

// Scales the vertices added since `firstVertex` about `centre` (a pressed control's 0.98).
void scaleVertices(ImDrawList* dl, int firstVertex, ImVec2 centre, float factor);
// Turns the vertices added since `firstVertex` by `radians` about `centre` (spinners).
void rotateVertices(ImDrawList* dl, int firstVertex, ImVec2 centre, float radians);
// Multiplies the alpha of the vertices added since `firstVertex` (disabled 40 %, fades).
void fadeVertices(ImDrawList* dl, int firstVertex, float opacity);

}  // namespace ombrix::ui::kit
