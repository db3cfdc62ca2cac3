/*
 * Paints the checker straight into an RGBA pixel buffer, then rasterizes the corner labels over it
 * with FreeType. The cells are finished before FreeType is touched, so each failure path can
 * return the image as it stands. drawText relies on the buffer being kSize pixels square.
 */
#include "viewer/UvChecker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "platform/Log.h"

namespace ombrix {
namespace {

constexpr int kSize = 512;
constexpr int kCell = 64;

// Draws white text left-aligned on the baseline at (x, y), blending by the glyphs' coverage.
void drawText(engine::Image& image, FT_Face face, const char* text, int x, int y) {
  int penX = x;
  for (const char* c = text; *c; ++c) {
    // A nonzero result is an error: the character is skipped and the pen stays where it was.
    if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(*c)), FT_LOAD_RENDER))
      continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bmp = g->bitmap;
    for (unsigned row = 0; row < bmp.rows; ++row)
      for (unsigned col = 0; col < bmp.width; ++col) {
        const int px = penX + g->bitmap_left + static_cast<int>(col);
        // bitmap_top counts upward from the baseline while image rows run downward, hence the
        // subtraction.
        const int py = y - g->bitmap_top + static_cast<int>(row);
        if (px < 0 || py < 0 || px >= kSize || py >= kSize) continue;
        const unsigned coverage = bmp.buffer[row * static_cast<unsigned>(bmp.pitch) + col];
        std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(py) * kSize + px) * 4];
        // Coverage 128 over black gives 128, and 255 stays 255. Alpha is left alone.
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<std::uint8_t>((255 * coverage + p[k] * (255 - coverage)) / 255);
      }
    // Advances are in 1/64 pixel; the shift drops the fraction, so 1424 moves the pen 22 pixels.
    penX += static_cast<int>(g->advance.x >> 6);
  }
}

}  // namespace

engine::Image makeUvChecker(const std::filesystem::path& font) {
  engine::Image image;
  image.name = "UVChecker";
  image.mimeType = "image/png";
  image.width = image.height = kSize;
  image.rgba.resize(static_cast<std::size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Pixel (0, 0) is magenta, and (64, 0) has cell sum 1 and is black.
      const bool magenta = (x / kCell + y / kCell) % 2 == 0;
      std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
      p[0] = p[2] = magenta ? 255 : 0;
      p[1] = 0;
      p[3] = 255;
    }

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) {
    log::warning("UV checker: no font renderer; the corner labels are left out");
    return image;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, font.c_str(), 0, &face)) {
    log::warning("UV checker: cannot open " + font.string() + "; the corner labels are left out");
    FT_Done_FreeType(library);
    return image;
  }
  // "bold 40px": an em of 40 pixels.
  FT_Set_Pixel_Sizes(face, 0, 40);
  drawText(image, face, "0,0", 10, 50);
  drawText(image, face, "1,0", 432, 50);
  drawText(image, face, "0,1", 10, 492);
  drawText(image, face, "1,1", 432, 492);
  // The face goes first, since closing the library also destroys the faces it still owns.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return image;
}

}  // namespace ombrix
