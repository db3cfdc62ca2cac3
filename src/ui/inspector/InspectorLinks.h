// What the inspector's tabs are given besides the store: the loaded model's outline and the few
// ways they reach the viewport. Every member may be empty (then the tab does without it).
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/SceneOutline.h"

namespace ombrix::ui::inspector {

struct InspectorLinks {
  // The loaded model's outline; null while there is none.
  std::function<std::shared_ptr<const SceneOutline>()> outline;
  // A row's local transform as it stands now (a playing clip moves it).
  std::function<std::optional<OutlineTransform>(int row)> transform;
  // Whether the file itself hides a row's node now (a clip may switch it).
  std::function<bool(int row)> fileHides;
  // A material's thumbnail as a texture for the interface; null when it has none.
  std::function<ImTextureID(int material)> thumbnail;
  // The scene tree's hidden rows changed (their subtrees leave the viewport).
  std::function<void(std::vector<std::string> ids)> hiddenRows;
  // Turn the camera to a row's subtree.
  std::function<void(const std::string& id)> frameRow;
};

// The kind's icon (a Lucide name) and its colour.
struct KindLook {
  const char* icon;
  ImU32 color;
};
KindLook kindLook(OutlineKind kind);

// The text of a count as the rows show it ("1,234" in English).
std::string grouped(std::uint64_t n);

// A material's swatch: its thumbnail, else its base-colour factor, filling the square
// [min, max] with corners of `rounding`.
void drawSwatch(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, const OutlineMaterial& m,
                ImTextureID thumbnail);

}  // namespace ombrix::ui::inspector
