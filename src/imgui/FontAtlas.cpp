/*
 * Loads font files from the resource table into an ImGui atlas, converting em sizes into the
 * height by which the atlas measures a font. add() fetches the file through bytes(), which caches
 * it by key, scales the size with fontHeightPerEm() and gives the atlas a copy of its own. The
 * order of add() calls matters for merged fonts, which join the font added last.
 */
#include "imgui/FontAtlas.h"

#include <imgui_freetype.h>

#include <cstring>

#include "platform/Log.h"
#include "resources/Resolver.h"

namespace ombrix::imgui {
namespace {

// Font files store numbers big-endian. Neither reader checks bounds, so callers must know that the
// bytes exist.
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

const ImWchar* interfaceGlyphRanges() {
  // Keep in step with src/resources/tool/bake_font_features.py.
  static const ImWchar kRanges[] = {0x0020, 0x007E, 0x00A0, 0x017F, 0x2000, 0x206F,
                                    0x20AC, 0x20AC, 0x2190, 0x21FF, 0x2200, 0x22FF,
                                    0x2300, 0x23FF, 0x25A0, 0x25FF, 0};
  return kRanges;
}

// For example an ascender of 950, a descender of -250 and 1000 units per em give 1.2, so an em
// size of 12 becomes an atlas size of 14.4 at scale 1.
double fontHeightPerEm(std::span<const std::uint8_t> font) {
  if (font.size() < 12) return 1;
  const std::uint16_t tables = be16(font, 4);
  std::size_t head = 0, hhea = 0;
  for (std::size_t i = 0; i < tables; ++i) {
    // Table records of 16 bytes follow the 12-byte header; each starts with its tag and has the
    // table's offset at byte 8.
    const std::size_t record = 12 + i * 16;
    if (record + 16 > font.size()) return 1;
    const std::uint32_t offset = be32(font, record + 8);
    if (std::memcmp(&font[record], "head", 4) == 0) head = offset;
    if (std::memcmp(&font[record], "hhea", 4) == 0) hhea = offset;
  }
  // Offset 0 is the file header, so it can stand for a table not found. The bounds cover the last
  // bytes read below: 18 and 19 of head, 6 and 7 of hhea.
  if (!head || !hhea || head + 20 > font.size() || hhea + 8 > font.size()) return 1;
  const double unitsPerEm = be16(font, head + 18);
  const double ascender = static_cast<std::int16_t>(be16(font, hhea + 4));
  // The descender is signed and usually negative: -250 is stored as 65286.
  const double descender = static_cast<std::int16_t>(be16(font, hhea + 6));
  if (unitsPerEm <= 0 || ascender - descender <= 0) return 1;
  return (ascender - descender) / unitsPerEm;
}

FontAtlasLoader::FontAtlasLoader(ImFontAtlas& atlas, const resources::ResourceTable& table,
                                 double scale)
    : atlas_(atlas), table_(table), scale_(scale) {
  atlas_.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas_.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
}

// The returned pointer stays valid as long as the loader, since map entries do not move when
// others are added. Failures are not cached, so a missing key warns on each request.
const std::vector<std::uint8_t>* FontAtlasLoader::bytes(std::string_view key) {
  if (auto it = cache_.find(key); it != cache_.end()) return &it->second;
  auto font = resources::resolve(table_, key);
  // The resolver falls back to the index page for an unknown key: only the exact entry counts.
  if (!font || font->key != key || font->bytes.size() < 12) {
    log::warning("Font missing: " + std::string(key));
    return nullptr;
  }
  return &cache_.emplace(std::string(key), std::move(font->bytes)).first->second;
}

ImFont* FontAtlasLoader::add(const FontRequest& request) {
  const auto* data = bytes(request.key);
  if (!data) return nullptr;
  // A merged font needs an earlier one to join, and Fonts.back() below relies on it.
  if (request.merge && atlas_.Fonts.empty()) return nullptr;
  const double size = request.emSize * fontHeightPerEm(*data) * scale_;
  ImFontConfig config;
  // The atlas frees its copy when it is cleared or destroyed.
  void* copy = IM_ALLOC(data->size());
  std::memcpy(copy, data->data(), data->size());
  // The atlas frees the data with ImGui's allocator, which is why the copy comes from IM_ALLOC.
  config.FontDataOwnedByAtlas = true;
  config.GlyphExtraSpacing.x = static_cast<float>(request.letterSpacing * scale_);
  config.MergeMode = request.merge;
  if (request.merge) {
    // Icons share the line of the face they join: centred on its height.
    const ImFont* base = atlas_.Fonts.back();
    // With a base height of 20 and a size of 14 the glyphs move down by 3.
    config.GlyphOffset.y = static_cast<float>((base->FontSize - size) / 2);
    config.GlyphMinAdvanceX = static_cast<float>(size);
  }
  return atlas_.AddFontFromMemoryTTF(copy, static_cast<int>(data->size()), static_cast<float>(size),
                                     &config,
                                     request.ranges ? request.ranges : interfaceGlyphRanges());
}

}  // namespace ombrix::imgui
