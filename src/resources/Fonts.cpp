/*
 * Maps a font family and weight to the key of an embedded font file. fontKey() picks the
 * sans-serif or monospace table, and nearest() picks the face in it.
 */
#include "resources/Fonts.h"

#include <cstdlib>
#include <utility>

namespace ombrix::resources {
namespace {

// Keep the weights ascending: nearest() resolves ties in favour of the later entry.
constexpr std::pair<int, std::string_view> kSans[] = {
    {400, "/fonts/Inter-Regular.otf"},
    {500, "/fonts/Inter-Medium.otf"},
    {600, "/fonts/Inter-SemiBold.otf"},
    {700, "/fonts/Inter-Bold.otf"},
};
constexpr std::pair<int, std::string_view> kMono[] = {
    {400, "/fonts/JetBrainsMono-Regular.ttf"},
    {500, "/fonts/JetBrainsMono-Medium.ttf"},
};

// Measures the distance to every face, so weights outside the table get its end: 700 in the
// monospace table gives Medium.
template <std::size_t N>
std::string_view nearest(const std::pair<int, std::string_view> (&faces)[N], int weight) {
  std::string_view best = faces[0].second;
  int bestDistance = 1 << 30;
  for (const auto& [w, key] : faces) {
    int d = std::abs(w - weight);
    // Ties go to the heavier face, so 450 picks Medium and 650 picks Bold.
    if (d <= bestDistance) {
      bestDistance = d;
      best = key;
    }
  }
  return best;
}

}  // namespace

// Names are compared exactly, case included. A known name overrides the monospace flag, which
// matters only for other families.
std::string_view fontKey(std::string_view family, int weight, bool monospace) {
  if (family == "JetBrains Mono" || family == "Consolas") return nearest(kMono, weight);
  if (family == "Inter" || family == "Segoe UI") return nearest(kSans, weight);
  return monospace ? nearest(kMono, weight) : nearest(kSans, weight);
}

}  // namespace ombrix::resources
