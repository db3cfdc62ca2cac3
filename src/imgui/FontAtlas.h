// Loading embedded fonts into a Dear ImGui font atlas, shared by every window that draws with
// ImGui. Sizes are CSS-style em sizes in logical pixels; the loader rasterises them at the
// display scale with FreeType, so text is drawn from glyphs made for its pixel size.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ResourceTable.h"

namespace ombrix::imgui {

// The characters every interface face loads (Latin, punctuation, arrows, symbols); the fonts
// baked for the interface keep exactly these.
const ImWchar* interfaceGlyphRanges();

// The height the font atlas calls a font's size (ascender minus descender) per em, read from
// the font's 'head' and 'hhea' tables; 1 when they cannot be read. Multiplying an em size by it
// gives the atlas size that draws letters of that em size.
double fontHeightPerEm(std::span<const std::uint8_t> font);

struct FontRequest {
  std::string_view key;             // resource table key of the font file
  double emSize = 12;               // logical pixels
  double letterSpacing = 0;         // logical pixels added to every advance
  const ImWchar* ranges = nullptr;  // interfaceGlyphRanges() when null
  // Merged into the font added before (icons into a text face); the glyphs keep their own
  // em size and are centred on the line.
  bool merge = false;
};

// Adds fonts to an atlas it does not own. The atlas takes its own copy of each font file, so
// the loader may go before the atlas is built.
class FontAtlasLoader {
 public:
  FontAtlasLoader(ImFontAtlas& atlas, const resources::ResourceTable& table, double scale);

  // Nothing (and a warning in the log) when the key is not an embedded font.
  ImFont* add(const FontRequest& request);

  double scale() const { return scale_; }

 private:
  const std::vector<std::uint8_t>* bytes(std::string_view key);

  ImFontAtlas& atlas_;
  const resources::ResourceTable& table_;
  double scale_;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> cache_;
};

}  // namespace ombrix::imgui
