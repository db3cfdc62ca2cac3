// The "Env" tab of the right panel: environment preset cards, the background (colour with its
// in-window picker, transparency, sky), tone mapping and post-processing, each changed through
// the store's environment actions. It keeps no settings of its own, only what its pieces of
// motion and the open picker need.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "state/OmbrixViewerStore.h"

namespace ombrix::ui::right {

// Hue (0..360), saturation and value (0..1) of a colour, and the "#rrggbb" text of one.
struct Hsv {
  double h = 0, s = 0, v = 0;
};
Hsv hsvFromRgb(double r, double g, double b);
std::string hexFromHsv(const Hsv& hsv);
// "#rrggbb" (or "rrggbb") to HSV; nothing for any other text.
std::optional<Hsv> hsvFromHex(std::string_view text);

struct PresetCard {
  std::string_view id;
  std::string_view label;
  std::string_view icon;
  std::string_view description;
  unsigned from, to;  // the diagonal gradient, top left to bottom right (0xRRGGBB)
};
extern const std::array<PresetCard, 4> kPresetCards;

class EnvTab {
 public:
  explicit EnvTab(OmbrixViewerStore& store) : store_(store) {}
  // Draws into the current tab's content area.
  void draw();

 private:
  void presetCards(const Environment& e);
  void background(const Environment& e);
  void colorPicker();
  void toneMapping(const Environment& e);
  void postProcessing(const Environment& e);

  OmbrixViewerStore& store_;
  // The picker's colour while it is open (hue survives a grey colour that has none).
  bool pickerOpen_ = false;
  Hsv picked_;
  std::string hexText_;
};

}  // namespace ombrix::ui::right
