/*
 * Turns outline data into what the inspector's rows and cards show: an icon and colour for a
 * node's kind, a count as text, and a material as a filled square. The functions keep no state, so
 * callers may use them in any order while they draw.
 */
#include <algorithm>
#include <cmath>

#include "platform/NumberFormat.h"
#include "ui/inspector/InspectorLinks.h"
#include "ui/kit/Theme.h"

namespace ombrix::ui::inspector {

using namespace ui::kit;

KindLook kindLook(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::Root:
      return {"layers", color::kTextPrimary};
    case OutlineKind::Mesh:
      return {"hexagon", palette::kBlue400Text};
    case OutlineKind::Bone:
      return {"bone", palette::kOrange400Text};
    case OutlineKind::Skeleton:
      return {"bone", palette::kOrange500};
    case OutlineKind::Light:
      return {"sun", palette::kYellow400};
    case OutlineKind::Camera:
      return {"camera", palette::kGreen400Text};
    case OutlineKind::Empty:
      break;
  }
  return {"box", palette::kGray400};
}

std::string grouped(std::uint64_t n) {
  // The clamp keeps a count above INT64_MAX from turning negative in the signed cast.
  return formatInteger(static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)));
}

void drawSwatch(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, const OutlineMaterial& m,
                ImTextureID thumbnail) {
  if (thumbnail) {
    dl->AddImageRounded(thumbnail, min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, rounding);
    return;
  }
  // The factor is linear; the swatch shows it as the screen would (sRGB), over its alpha.
  auto channel = [](float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    // Linear 0.5 becomes 1.055 * 0.5^(1/2.4) - 0.055, about 0.735, so the channel is 188.
    const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(s * 255));
  };
  const glm::vec4& f = m.baseColorFactor;
  // Alpha is coverage, not light, so it is scaled without the sRGB curve.
  const int alpha = static_cast<int>(std::lround(std::clamp(f.a, 0.0f, 1.0f) * 255));
  dl->AddRectFilled(min, max, IM_COL32(channel(f.r), channel(f.g), channel(f.b), alpha), rounding);
}

}  // namespace ombrix::ui::inspector
