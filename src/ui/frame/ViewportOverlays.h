// What the viewport shows over the 3D view, bottom to top: the welcome screen, the backend badge,
// the toolbar, the loading overlay, the error banner, a short notice, and the drag-over overlay.
// It is given the viewport's facts each frame and returns what the user asked for; the fades and
// the last texts of fading elements are its own.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "ui/frame/ViewportToolbar.h"

namespace ombrix::ui::frame {

// How far a load has come: the phase's text ("Decoding textures 3 of 12") and the share done,
// 0..1, or below 0 when it is not known.
struct LoadStatus {
  std::string phase;
  float fraction = -1;
  bool cancellable = true;  // Escape stops it (not once the model is in and being drawn)
};

struct ViewportFacts {
  bool engineReady = false;
  bool hasModel = false;  // a model record was reported (never reset by a failed load)
  bool loading = false;
  bool dragOver = false;  // files are being dragged over the window
  std::optional<std::string> error;
};

struct OverlayVisibility {
  bool welcome = false, loading = false, banner = false, toolbar = false, badge = false,
       dragOverlay = false;
  bool operator==(const OverlayVisibility&) const = default;
};
OverlayVisibility overlayVisibility(const ViewportFacts& facts);

struct ViewportInterfaceInput {
  ViewportFacts facts;
  ToolbarState toolbar;
  LoadStatus load;
  std::string_view backend = "OpenGL";
  bool vulkan = false;
  ImTextureID logo = nullptr;
  ImTextureID backdrop = nullptr;  // the blurred 3D frame (bottom row first), or null
};

struct ViewportRequests {
  ToolbarButton toolbar = ToolbarButton::None;
  bool browse = false;        // the welcome screen's drop zone was clicked
  bool dismissError = false;  // the banner's close button
};

class ViewportInterface {
 public:
  // Draws inside the region (ImGui pixels) of the window being drawn.
  ViewportRequests draw(ImVec2 regionMin, ImVec2 regionMax, const ViewportInterfaceInput& input);
  // A notice at the bottom of the viewport for 3 s, then fading ("Saved Robot.png to Downloads").
  void notify(std::string text);
  // When the next frame is due for the interface's own motion (ms on the kit's clock): at once
  // while something moves quickly, later for the welcome screen's slow drift, never when still;
  // and when a widget's timer runs out (a tooltip due under a resting pointer, after a frame
  // slow enough to outlast the window's own settling time).
  std::optional<double> nextFrameMs() const;

 private:
  std::string lastError_;
  std::string notice_;
  double noticeSince_ = -1;
  bool noticePending_ = false;
  double welcomeSince_ = -1;
  std::optional<double> nextFrameMs_;
  bool movedLastFrame_ = false;
};

}  // namespace ombrix::ui::frame
