// Which embedded font file serves a font family and weight. "Segoe UI" and "Consolas" do not
// exist on this desktop and fall back to Inter and JetBrains Mono, as any unknown family falls
// back to the sans-serif (or, when asked for, monospace) face.
#pragma once

#include <string_view>

namespace ombrix::resources {

inline constexpr std::string_view kIconFontKey = "/icons/lucide.ttf";
inline constexpr std::string_view kIconCodepointsKey = "/icons/codepoints.json";

// The table key of the nearest embedded weight of the family.
std::string_view fontKey(std::string_view family, int weight, bool monospace = false);

}  // namespace ombrix::resources
