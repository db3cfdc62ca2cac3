/*
 * Loads the interface's text and icon fonts into an ImGui atlas and answers requests for them by
 * nearest match. Loading starts with the icon name map, because the glyph ranges of the large icon
 * sizes are built from its code points. Each face that loads is recorded with its logical size;
 * one that fails is left out of the lists and clears complete_. Later lookups search only those
 * lists, so a request falls to a neighbour when its own face is absent.
 */
#include "ui/kit/Fonts.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "imgui/FontAtlas.h"
#include "platform/Log.h"
#include "resources/Fonts.h"
#include "resources/Resolver.h"

namespace ombrix::ui::kit {
namespace {

// Only Normal and Medium have a tabular file; the two heavier weights ignore `tabular`. That costs
// nothing in load(), which asks for SansTabular in Normal and Medium only.
std::string_view interfaceKey(Weight weight, bool tabular) {
  switch (weight) {
    case Weight::Normal:
      return tabular ? "/fonts/ui/Inter-Regular-tnum.otf" : "/fonts/ui/Inter-Regular.otf";
    case Weight::Medium:
      return tabular ? "/fonts/ui/Inter-Medium-tnum.otf" : "/fonts/ui/Inter-Medium.otf";
    case Weight::Semibold:
      return "/fonts/ui/Inter-SemiBold.otf";
    case Weight::Bold:
      break;
  }
  return "/fonts/ui/Inter-Bold.otf";
}

// Picks the sequence length from the size of `c`, then packs six bits into each trailing byte. For
// example 0xe123 takes the three-byte branch and becomes ee 84 a3. Icons never need the four-byte
// branch, since fromJson() admits nothing above 0xffff.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Icons the kit itself draws at any size.
constexpr std::string_view kKitIcons[] = {"x",   "chevron-down",  "chevron-right", "check",
                                          "box", "loader-circle", "info"};

}  // namespace

IconSet IconSet::fromJson(std::string_view json) {
  IconSet set;
  // With exceptions turned off, malformed text yields a discarded value, which is not an object,
  // so damaged JSON ends as an empty set rather than a throw.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) return set;
  for (const auto& [name, value] : doc.items()) {
    // ImGui 1.86 keeps 16-bit characters: the icon font's private-use points all fit.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xffff)
      set.codepoints_.emplace(name, static_cast<char32_t>(value.get<std::uint64_t>()));
  }
  return set;
}

IconSet IconSet::fromResources(const resources::ResourceTable& table) {
  auto json = resources::resolve(table, resources::kIconCodepointsKey);
  // The key that comes back is compared as well, so data resolved under another key is not parsed
  // as the name map.
  if (!json || json->key != resources::kIconCodepointsKey) {
    log::warning("Icon names missing: " + std::string(resources::kIconCodepointsKey));
    return {};
  }
  return fromJson(
      std::string_view(reinterpret_cast<const char*>(json->bytes.data()), json->bytes.size()));
}

std::optional<char32_t> IconSet::codepoint(std::string_view name) const {
  auto it = codepoints_.find(std::string(name));
  if (it == codepoints_.end()) return std::nullopt;
  return it->second;
}

std::string IconSet::utf8(std::string_view name) const {
  std::string out;
  if (auto c = codepoint(name)) appendUtf8(out, *c);
  return out;
}

FontSet FontSet::load(ImFontAtlas& atlas, const resources::ResourceTable& table,
                      const Options& options) {
  FontSet set;
  set.scale_ = options.scale;
  set.icons_ = IconSet::fromResources(table);
  imgui::FontAtlasLoader loader(atlas, table, options.scale);
  auto add = [&](Face face, Weight weight, float size, Spacing spacing) {
    const std::string_view key =
        face == Face::Mono ? resources::fontKey("JetBrains Mono", static_cast<int>(weight))
                           : interfaceKey(weight, face == Face::SansTabular);
    // Letter spacing is given in em, so it is multiplied by the size to become logical pixels like
    // emSize; the loader was handed the display scale separately.
    ImFont* font =
        loader.add({.key = key, .emSize = size, .letterSpacing = size * letterSpacingEm(spacing)});
    if (!font) {
      set.complete_ = false;
      return;
    }
    set.faces_.push_back({face, weight, size, spacing, font});
  };
  constexpr Weight kWeights[] = {Weight::Normal, Weight::Medium, Weight::Semibold, Weight::Bold};
  // Four weights at eight sizes make 32 faces; the captions add 8 and the mono and tabular loops
  // 16, so 56 are requested before any extras.
  constexpr float kSizes[] = {9, 10, 11, 12, 14, 16, 18, 24};
  for (Weight w : kWeights)
    for (float s : kSizes) add(Face::Sans, w, s, Spacing::Normal);
  // Captions: upper-case 10 px with wide or wider spacing; 11 px key caps in mono.
  for (Weight w : kWeights) {
    add(Face::Sans, w, 10, Spacing::Wide);
    add(Face::Sans, w, 10, Spacing::Wider);
  }
  for (const auto& extra : options.extraFaces)
    add(Face::Sans, extra.weight, extra.size, extra.spacing);
  for (Weight w : {Weight::Normal, Weight::Medium})
    for (float s : {10.0f, 11.0f, 12.0f, 14.0f}) {
      add(Face::Mono, w, s, Spacing::Normal);
      add(Face::SansTabular, w, s, Spacing::Normal);
    }

  // Icons: the whole set at the small sizes rows and buttons use; the large sizes (empty
  // states, welcome screens) only what is asked for, which keeps the atlas small.
  std::vector<ImWchar> large;
  for (auto names :
       {std::vector<std::string_view>(std::begin(kKitIcons), std::end(kKitIcons)),
        std::vector<std::string_view>(options.largeIcons.begin(), options.largeIcons.end())})
    for (std::string_view name : names)
      if (auto c = set.icons_.codepoint(name)) {
        // ImGui reads ranges as inclusive first and last pairs, so a single icon is pushed twice:
        // 0xe123 becomes the range 0xe123 to 0xe123. Names without a code point are skipped.
        large.push_back(static_cast<ImWchar>(*c));
        large.push_back(static_cast<ImWchar>(*c));
      }
  // A zero ends the list for ImGui.
  large.push_back(0);
  // The private-use block where the icon font keeps its glyphs.
  static const ImWchar kAllIcons[] = {0xe000, 0xf8ff, 0};
  // The list must be complete and in its final place before data() is taken below, because the
  // atlas keeps the pointer until it is built. Moving the set keeps this buffer, whereas a copy
  // would have its own.
  set.largeRanges_ = std::move(large);
  for (float s : {9.0f, 10.0f, 12.0f, 14.0f, 16.0f, 20.0f, 24.0f, 32.0f, 48.0f}) {
    ImFont* font = loader.add({.key = resources::kIconFontKey,
                               .emSize = s,
                               .ranges = s <= 16 ? kAllIcons : set.largeRanges_.data()});
    if (!font) {
      set.complete_ = false;
      continue;
    }
    set.iconFonts_.emplace_back(s, font);
  }
  // Guarantees text() at least one entry. The 12 is only a label for the search: as the sole entry
  // it wins whatever size is asked for.
  if (set.faces_.empty())
    set.faces_.push_back({Face::Sans, Weight::Normal, 12, Spacing::Normal, atlas.AddFontDefault()});
  return set;
}

// Scans all entries for the lowest cost. One pixel of size costs 1000 and a wrong spacing 0.5, so
// Wide text at 11 gets the 11 px face with normal spacing rather than the 10 px Wide one.
ImFont* FontSet::text(Weight weight, float size, Spacing spacing, Face face) const {
  const Entry* best = nullptr;
  double bestCost = 1e30;
  for (const Entry& e : faces_) {
    // Family first, then size, then weight, then spacing.
    const double cost = (e.face != face) * 1e6 + std::abs(e.size - size) * 1e3 +
                        std::abs(static_cast<int>(e.weight) - static_cast<int>(weight)) +
                        (e.spacing != spacing) * 0.5;
    // The strict comparison keeps the earlier entry on a tie: 13 lies equally far from 12 and 14,
    // and 12 was loaded first.
    if (cost < bestCost) {
      bestCost = cost;
      best = &e;
    }
  }
  return best ? best->font : ImGui::GetFont();
}

ImFont* FontSet::icons(float size) const {
  ImFont* best = nullptr;
  float bestDistance = 1e30f;
  for (const auto& [s, font] : iconFonts_)
    if (std::abs(s - size) < bestDistance) {
      // Ties also go to the size loaded first, so 18 picks 16, which holds the whole icon set,
      // over 20, which holds only the chosen icons.
      bestDistance = std::abs(s - size);
      best = font;
    }
  return best ? best : text(Weight::Normal, size);
}

}  // namespace ombrix::ui::kit
