// AnimationTimeline: the player bar under the 3D view. Full (56 px) or minimised (36 px) as the
// layout record says; nothing at all without a selected clip. It shows the model's frame and
// acts only through the `TimelineModel`; its own state is which pop-up is open and whether the
// track is being dragged.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "state/OmbrixViewerStore.h"
#include "ui/timeline/TimelineModel.h"

namespace ombrix::ui::timeline {

class AnimationTimeline {
 public:
  static constexpr float kFullHeight = 56;
  static constexpr float kMinimizedHeight = 36;
  // The narrowest track the bar keeps before it lets go of other parts (logical pixels).
  static constexpr float kMinTrackWidth = 120;
  // The button of the menu that holds the parts a narrow bar left out.
  static constexpr float kOverflowButton = 28;

  AnimationTimeline(OmbrixViewerStore& store, TimelineModel& model);

  // The bar's height in logical pixels; 0 when there is no selected clip.
  float height() const;
  // Draws the bar into `region` (logical pixels) of the current window, and its open pop-up
  // above everything. `windowWidth` (logical pixels) decides whether the loop mode's label fits.
  void draw(const ImRect& region, float windowWidth);

  bool clipMenuOpen() const { return clipMenu_; }
  bool speedMenuOpen() const { return speedMenu_; }
  bool overflowMenuOpen() const { return overflowMenu_; }
  bool dragging() const { return dragging_; }
  // Where the parts lay last frame, in ImGui's pixels (tests and the smoke test aim at them).
  struct Parts {
    ImRect minimize, selector, previous, play, next, track, loop, speed, clipMenu, speedMenu;
    ImRect elapsed, total;
    // The overflow button and its menu's rows (the parts left out, when they are).
    ImRect overflow, overflowMenu, overflowClip, overflowLoop, overflowSpeed;
  };
  // Parts that do not fit are left out and have empty rectangles.
  const Parts& parts() const { return parts_; }

 private:
  // What of the full form fits the bar's width, and its spacing (logical pixels).
  struct FullFit {
    float pad = 16, gap = 12;
    float selector = 0;  // its width in ImGui's pixels; 0 leaves it out
    bool label = true, total = true, speedIcon = true, steps = true, loop = true, speed = true;
    bool elapsed = true;
    // The clip selector, the loop mode and the speed stay within reach in the overflow menu.
    bool overflow() const { return selector <= 0 || !loop || !speed; }
  };

  void drawFull(const ImRect& bar, float windowWidth);
  void drawMinimized(const ImRect& bar);
  void drawClipMenu();
  void drawSpeedMenu();
  void drawOverflowMenu();
  void openClipMenu(bool open, bool fromOverflow);
  void openSpeedMenu(bool open, bool fromOverflow);
  // The button a pop-up opened from, which it lies over.
  const ImRect& clipAnchor() const { return clipFromOverflow_ ? parts_.overflow : parts_.selector; }
  const ImRect& speedAnchor() const { return speedFromOverflow_ ? parts_.overflow : parts_.speed; }
  void closeOnOutsidePress();
  void trackInput(const ImRect& track, bool scrub);

  OmbrixViewerStore& store_;
  TimelineModel& model_;
  bool clipMenu_ = false;
  bool speedMenu_ = false;
  bool overflowMenu_ = false;
  bool clipFromOverflow_ = false, speedFromOverflow_ = false;
  bool dragging_ = false;
  double clipMenuOpenedMs_ = 0, speedMenuOpenedMs_ = 0, overflowMenuOpenedMs_ = 0;
  FullFit fit_;  // what the full form showed last frame
  Parts parts_;
};

}  // namespace ombrix::ui::timeline
