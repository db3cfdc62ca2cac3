// The interface's faces in the font atlas: Inter (with its character variants baked in) in
// four weights at every text size, a tabular-figures Inter, JetBrains Mono, letter-spaced
// caption faces and the icon font at the sizes the interface draws icons. All are rasterised
// for the display scale when the set is loaded; a request for a face that was not loaded gets
// the nearest one.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/ResourceTable.h"
#include "ui/kit/Theme.h"

namespace ombrix::ui::kit {

enum class Face { Sans, SansTabular, Mono };

// Lucide icon names ("folder-open", "grid-3x3") to their code points in the icon font.
class IconSet {
 public:
  // Reads the name map embedded beside the icon font; empty when it is missing or damaged.
  static IconSet fromResources(const resources::ResourceTable& table);
  static IconSet fromJson(std::string_view json);

  std::optional<char32_t> codepoint(std::string_view name) const;
  // The icon's character as UTF-8; empty for an unknown name.
  std::string utf8(std::string_view name) const;
  std::size_t size() const { return codepoints_.size(); }

 private:
  std::unordered_map<std::string, char32_t> codepoints_;
};

class FontSet {
 public:
  // Icon sizes loaded with every icon; larger sizes carry only `largeIcons` (and the kit's own).
  struct Options {
    double scale = 1;
    std::vector<std::string> largeIcons;
    // Text faces beyond the kit's sizes (a welcome screen's title).
    struct ExtraFace {
      Weight weight;
      float size;
      Spacing spacing = Spacing::Normal;
    };
    std::vector<ExtraFace> extraFaces;
  };
  // Adds every face to `atlas` (which must outlive the set); the atlas is built by its user
  // while the set lives (it reads the set's glyph ranges).
  static FontSet load(ImFontAtlas& atlas, const resources::ResourceTable& table,
                      const Options& options);

  // The face of that family, weight and em size (logical pixels); the nearest loaded one when
  // that exact one was not loaded.
  ImFont* text(Weight weight, float size, Spacing spacing = Spacing::Normal,
               Face face = Face::Sans) const;
  ImFont* mono(Weight weight, float size) const { return text(weight, size, {}, Face::Mono); }
  // The icon font nearest to `size` logical pixels (its glyphs are `size` square).
  ImFont* icons(float size) const;
  const IconSet& iconSet() const { return icons_; }
  double scale() const { return scale_; }
  // Every face could be loaded (false when a font file is missing: ImGui's default stands in).
  bool complete() const { return complete_; }

 private:
  struct Entry {
    Face face;
    Weight weight;
    float size;
    Spacing spacing;
    ImFont* font;
  };
  std::vector<Entry> faces_;
  std::vector<std::pair<float, ImFont*>> iconFonts_;
  IconSet icons_;
  std::vector<ImWchar> largeRanges_;
  double scale_ = 1;
  bool complete_ = true;
};

}  // namespace ombrix::ui::kit
