/*
 * Layers the viewport's overlays over the 3D view and works out when the next frame is needed.
 * ViewportInterface::draw turns the facts into visibility flags, runs a fade for each flag, and
 * draws the elements whose fade is above zero, so an element that was switched off stays until it
 * has faded. Clicks come back in the returned requests. The drawing functions here show one
 * overlay each and fade it as a whole by changing the vertices added since a marked index. What
 * outlives a frame, such as the last error text and the start times, is kept in the class.
 */
#include "ui/frame/ViewportOverlays.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/frame/EngineStatusBadge.h"
#include "ui/frame/OverlayWindow.h"
#include "ui/frame/WelcomeScreen.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"

namespace ombrix::ui::frame {
namespace {

using namespace ui::kit;

constexpr double kFadeMs = 300;
constexpr double kNoticeMs = 3000;
// The error banner: 12 px padding above and below a 20 px line.
constexpr float kBannerHeight = 12 + 20 + 12;

void loadingOverlay(ImVec2 min, ImVec2 max, float opacity, const LoadStatus& load,
                    ImTextureID backdrop) {
  Kit& kit = Kit::current();
  // A window of its own: while it is up nothing below takes the pointer.
  beginOverlayWindow("##loading", min, max);
  ImGui::SetCursorScreenPos(min);
  ImGui::InvisibleButton("##block", ImVec2(max.x - min.x, max.y - min.y));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int first = dl->VtxBuffer.Size;
  // The v coordinates run from 1 to 0 because the backdrop's bottom row comes first.
  drawBackdrop(dl, min, max, 0, backdrop, ImVec2(0, 1), ImVec2(1, 0),
               withAlpha(color::kBackground, 0.9f));
  const double now = kit.nowMs();
  const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
  // The column: badge (32 + 2 * 24), 24, title 28, 4, detail 20, 16, phase and bar 32.
  const float columnH = kit.px(80 + 24 + 28 + 4 + 20 + 16 + 32);
  // The column's 204 px are centred: in a region 600 high at scale 1 it starts at 198.
  float top = c.y - columnH / 2;
  const float half = kit.px(40);
  const ImVec2 bc(c.x, top + half);
  // Goes from 0 to 1 and back every 2 s; the glow's radius follows from 48 to 56 px and its alpha
  // from 0.18 to 0.3.
  const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(now / 2000 * 2 * 3.14159265));
  radialGlow(dl, bc, half * (1.2f + 0.2f * pulse), half * (1.2f + 0.2f * pulse),
             withAlpha(color::kAccent, 0.3f * (0.6f + 0.4f * pulse)));
  dl->AddCircleFilled(bc, half, color::kSurface, 48);
  dl->AddCircle(bc, half - kit.px(0.5f), color::kBorder, 48, kit.px(1));
  const int spin0 = dl->VtxBuffer.Size;
  drawIcon(dl, kit.fonts().icons(32), ImVec2(bc.x - kit.px(16), bc.y - kit.px(16)), kit.px(32),
           color::kAccent, kit.icon("loader-circle"));
  rotateVertices(dl, spin0, bc, anim::spin(now));
  top += kit.px(80 + 24);
  ImFont* title = kit.font(Weight::Medium, 18);
  textOnLine(dl, title, c.x - measure(title, "Loading model").x / 2, top, kit.px(28),
             color::kTextPrimary, "Loading model");
  top += kit.px(28 + 4);
  ImFont* detail = kit.font(Weight::Normal, 14);
  const char* parsing = "Parsing geometry and materials...";
  textOnLine(dl, detail, c.x - measure(detail, parsing).x / 2, top, kit.px(20), color::kTextMuted,
             parsing);
  top += kit.px(20 + 16);
  // The phase and a thin bar: how far the worker has come.
  const float barW = kit.px(240), barH = kit.px(3);
  const ImVec2 bmin(c.x - barW / 2, top), bmax(c.x + barW / 2, top + barH);
  fillRect(dl, bmin, bmax, color::kSurfaceHover, barH / 2);
  if (load.fraction >= 0) {
    const float f = std::clamp(load.fraction, 0.0f, 1.0f);
    if (f > 0) fillRect(dl, bmin, ImVec2(bmin.x + barW * f, bmax.y), color::kAccent, barH / 2);
  } else {
    // Unknown share: a segment sweeping along the bar.
    const float t = static_cast<float>(std::fmod(now, 1200) / 1200);
    // The segment is 72 px of the 240 px track and travels from 72 px left of it to its right end
    // in 1.2 s. Halfway, x is 312 * 0.5 - 72 = 84 px from the start. The limits below cut off what
    // sticks out at either end, so it seems to slide in and out.
    const float seg = barW * 0.3f;
    const float x = bmin.x + (barW + seg) * t - seg;
    fillRect(dl, ImVec2(std::max(x, bmin.x), bmin.y), ImVec2(std::min(x + seg, bmax.x), bmax.y),
             color::kAccent, barH / 2);
  }
  ImFont* small = kit.font(Weight::Normal, 12);
  if (!load.phase.empty())
    textOnLine(dl, small, c.x - measure(small, load.phase).x / 2, top + kit.px(10), kit.px(16),
               color::kTextMuted, load.phase);
  const char* hint = "Esc to cancel";
  if (load.cancellable)
    textOnLine(dl, kit.font(Weight::Normal, 11),
               c.x - measure(kit.font(Weight::Normal, 11), hint).x / 2, top + kit.px(30),
               kit.px(16), color::kTextSubtle, hint);
  fadeVertices(dl, first, opacity);
  ImGui::End();
}

// Returns true when the close button was clicked.
bool errorBanner(ImVec2 regionMin, ImVec2 regionMax, const std::string& message, float opacity,
                 float top, ImTextureID backdrop) {
  Kit& kit = Kit::current();
  ImFont* font = kit.font(Weight::Medium, 14);
  // The text may take the region's width less 104 px, but at least 80 px. The banner adds 56 px to
  // the text, so a message that fills an 800 px region gets 696 px in a 752 px banner, with 24 px
  // free on each side.
  const float maxText =
      std::max(regionMax.x - regionMin.x - kit.px(2 * 16 + 16 + 8 + 16 + 32), kit.px(80));
  const float textW = std::min(measure(font, message).x, maxText);
  const ImVec2 size(textW + kit.px(16 + 8 + 16 + 16), kit.px(kBannerHeight));
  const float cx = (regionMin.x + regionMax.x) / 2;
  // Slides down 20 px as it fades in: at opacity 0.5 it is 10 px above its place.
  const float offset = (1 - opacity) * kit.px(-20);
  const ImVec2 min(std::round(cx - size.x / 2), std::round(regionMin.y + top + offset));
  const ImVec2 max(min.x + size.x, min.y + size.y);
  bool closed = false;
  beginOverlayWindow("##errorBanner", min, max);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int first = dl->VtxBuffer.Size;
  const float r = kit.px(12);
  const BackdropUv uv = backdropUv(regionMin, regionMax, min, max);
  drawBackdrop(dl, min, max, r, backdrop, uv.min, uv.max, withAlpha(color::kBackground, 0.85f));
  fillRect(dl, min, max, withAlpha(color::kError, 0.1f), r);
  strokeRect(dl, min, max, withAlpha(color::kError, 0.3f), r, kit.px(1));
  // A message wider than textW is cut off here, so it cannot run under the close button.
  dl->PushClipRect(ImVec2(min.x + kit.px(16), min.y), ImVec2(min.x + kit.px(16) + textW, max.y),
                   true);
  textOnLine(dl, font, min.x + kit.px(16), min.y + kit.px(12), kit.px(20), color::kError, message);
  dl->PopClipRect();
  // The close button.
  const ImVec2 bmin(max.x - kit.px(16 + 16), min.y + kit.px(14)), bsize(kit.px(16), kit.px(16));
  ImGui::SetCursorScreenPos(ImVec2(bmin.x - kit.px(4), bmin.y - kit.px(4)));
  if (ImGui::InvisibleButton("##closeError", ImVec2(bsize.x + kit.px(8), bsize.y + kit.px(8))))
    closed = true;
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) {
    kit.setCursor(Cursor::Hand);
    fillRect(dl, ImVec2(bmin.x - kit.px(4), bmin.y - kit.px(4)),
             ImVec2(bmin.x + bsize.x + kit.px(4), bmin.y + bsize.y + kit.px(4)),
             withAlpha(color::kError, 0.15f), kit.px(6));
  }
  drawIcon(dl, kit.fonts().icons(16), bmin, kit.px(16),
           hovered ? color::kError : withAlpha(color::kError, 0.7f), kit.icon("x"));
  fadeVertices(dl, first, opacity);
  ImGui::End();
  // A click in the fainter half of a fade does not count, so a banner that is nearly gone cannot
  // dismiss anything.
  return closed && opacity > 0.5f;
}

void dragOverlay(ImVec2 min, ImVec2 max, float opacity, double nowMs, ImTextureID backdrop) {
  Kit& kit = Kit::current();
  // The foreground list is drawn over all ImGui windows, so this overlay needs no window and no
  // place in stackInOrder.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  dl->PushClipRect(min, max, true);
  const int first = dl->VtxBuffer.Size;
  drawBackdrop(dl, min, max, 0, backdrop, ImVec2(0, 1), ImVec2(1, 0), rgb(0x09090b, 0xf2));
  // A second mark after the background: the closing scale applies from here, the fade from first,
  // so the background keeps filling the region.
  const int content = dl->VtxBuffer.Size;
  const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
  // Tile 48 + 2 * 32 = 112, 20, title 32, 20, detail 20.
  float top = c.y - kit.px(112 + 20 + 32 + 20 + 20) / 2;
  // Rises from 0 to 1 at 750 ms and falls back by 1500 ms; it drives both the border's colour and
  // the tile's scale of up to 1.02.
  const float k =
      0.5f - 0.5f * static_cast<float>(std::cos(std::fmod(nowMs, 1500) / 1500 * 2 * 3.14159265));
  const int tile0 = dl->VtxBuffer.Size;
  const ImVec2 tmin(c.x - kit.px(56), top), tmax(c.x + kit.px(56), top + kit.px(112));
  fillRect(dl, tmin, tmax, rgb(0x6366f1, 0x1a), kit.px(24));
  // A dashed 2 px border: short strokes along the rounded outline's straight edges, arcs whole.
  const ImU32 border = mix(color::kAccent, rgb(0x8b5cf6), k);
  const float r = kit.px(24), w = kit.px(2), dash = kit.px(6), gapLen = kit.px(4);
  // Draws from a to b, which must differ since the direction is divided by the length. At scale 1
  // a straight edge is 112 - 2 * 24 = 64 px: seven strokes start at 0, 10 and so on up to 60, and
  // the last is cut to 4 px.
  auto dashed = [&](ImVec2 a, ImVec2 b) {
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const ImVec2 d((b.x - a.x) / len, (b.y - a.y) / len);
    for (float t = 0; t < len; t += dash + gapLen) {
      const float e = std::min(t + dash, len);
      dl->AddLine(ImVec2(a.x + d.x * t, a.y + d.y * t), ImVec2(a.x + d.x * e, a.y + d.y * e),
                  border, w);
    }
  };
  // Half the stroke's width inwards, so the border stays inside the tile's edge; the arcs use r -
  // i to meet the straight lines.
  const float i = w / 2;
  dashed(ImVec2(tmin.x + r, tmin.y + i), ImVec2(tmax.x - r, tmin.y + i));
  dashed(ImVec2(tmin.x + r, tmax.y - i), ImVec2(tmax.x - r, tmax.y - i));
  dashed(ImVec2(tmin.x + i, tmin.y + r), ImVec2(tmin.x + i, tmax.y - r));
  dashed(ImVec2(tmax.x - i, tmin.y + r), ImVec2(tmax.x - i, tmax.y - r));
  const float pi = 3.14159265f;
  // ImGui's y axis points down, so angles grow clockwise and pi to 1.5 pi is the top left corner.
  dl->PathArcTo(ImVec2(tmin.x + r, tmin.y + r), r - i, pi, 1.5f * pi, 8);
  dl->PathStroke(border, 0, w);
  dl->PathArcTo(ImVec2(tmax.x - r, tmin.y + r), r - i, 1.5f * pi, 2 * pi, 8);
  dl->PathStroke(border, 0, w);
  dl->PathArcTo(ImVec2(tmax.x - r, tmax.y - r), r - i, 0, 0.5f * pi, 8);
  dl->PathStroke(border, 0, w);
  dl->PathArcTo(ImVec2(tmin.x + r, tmax.y - r), r - i, 0.5f * pi, pi, 8);
  dl->PathStroke(border, 0, w);
  drawIcon(dl, kit.fonts().icons(48), ImVec2(c.x - kit.px(24), top + kit.px(32)), kit.px(48),
           color::kAccent, kit.icon("upload"));
  scaleVertices(dl, tile0, ImVec2(c.x, (tmin.y + tmax.y) / 2), 1 + 0.02f * k);
  top += kit.px(112 + 20);
  ImFont* title = kit.font(Weight::Bold, 24);
  textOnLine(dl, title, c.x - measure(title, "Release to load").x / 2, top, kit.px(32),
             color::kTextPrimary, "Release to load");
  top += kit.px(32 + 20);
  ImFont* detail = kit.font(Weight::Normal, 14);
  textOnLine(dl, detail, c.x - measure(detail, "GLB, glTF, OBJ, STL").x / 2, top, kit.px(20),
             color::kTextMuted, "GLB, glTF, OBJ, STL");
  scaleVertices(dl, content, c, 0.9f + 0.1f * opacity);
  fadeVertices(dl, first, opacity);
  dl->PopClipRect();
}

void notice(ImDrawList* dl, ImVec2 min, ImVec2 max, const std::string& text, float opacity) {
  Kit& kit = Kit::current();
  ImFont* font = kit.font(Weight::Medium, 12);
  const ImVec2 size(measure(font, text).x + kit.px(2 * 14 + 14 + 8), kit.px(8 + 16 + 8));
  const float cx = (min.x + max.x) / 2;
  // The notice is 32 px high and ends 16 px above the region's bottom: with that at 600 and scale
  // 1, it spans 552 to 584.
  const ImVec2 nmin(std::round(cx - size.x / 2), std::round(max.y - kit.px(16) - size.y));
  const ImVec2 nmax(nmin.x + size.x, nmin.y + size.y);
  const int first = dl->VtxBuffer.Size;
  const float r = kit.px(10);
  drawShadow(dl, nmin, nmax, r, shadow::kMedium, kit.scale());
  fillRect(dl, nmin, nmax, rgb(0x0f0f12, 0xeb), r);
  strokeRect(dl, nmin, nmax, color::kBorder, r, kit.px(1));
  drawIcon(dl, kit.fonts().icons(14), ImVec2(nmin.x + kit.px(14), nmin.y + kit.px(9)), kit.px(14),
           color::kSuccess, kit.icon("check"));
  textOnLine(dl, font, nmin.x + kit.px(14 + 14 + 8), nmin.y + kit.px(8), kit.px(16),
             color::kTextPrimary, text);
  fadeVertices(dl, first, opacity);
}

// Each overlay is a window of its own, and ImGui stacks windows by when they first appeared: a
// toolbar first shown after the loading overlay would stay above it. Bottom to top, as named.
void stackInOrder(std::initializer_list<const char*> bottomToTop) {
  std::vector<ImGuiWindow*> windows;
  for (const char* name : bottomToTop) windows.push_back(ImGui::FindWindowByName(name));
  // Goes from the top pair down, so each window is put behind one that already has its place; from
  // the bottom up, a later move could undo an earlier one.
  for (std::size_t i = windows.size() - 1; i-- > 0;) {
    ImGuiWindow* below = windows[i];
    ImGuiWindow* above = windows[i + 1];
    if (!below || !above) continue;
    if (ImGui::FindWindowDisplayIndex(below) > ImGui::FindWindowDisplayIndex(above))
      ImGui::BringWindowToDisplayBehind(below, above);
  }
}

}  // namespace

// A model from before keeps the toolbar and badge up during a new load, while the welcome screen
// needs a ready engine with no model and no load running. The drag overlay depends on the welcome
// flag, so files dragged over a loaded model do not show it.
OverlayVisibility overlayVisibility(const ViewportFacts& f) {
  OverlayVisibility v;
  v.welcome = !f.hasModel && !f.loading && f.engineReady;
  v.loading = f.loading;
  v.banner = f.error.has_value();
  v.toolbar = f.hasModel;
  v.badge = f.hasModel;
  v.dragOverlay = f.dragOver && v.welcome;
  return v;
}

std::optional<double> ViewportInterface::nextFrameMs() const {
  std::optional<double> due = nextFrameMs_;
  // Can be asked without a kit, and then only the interface's own time counts.
  if (const Kit* kit = Kit::currentOrNull())
    if (const auto wake = kit->wakeMs()) due = due ? std::min(*due, *wake) : *wake;
  return due;
}

void ViewportInterface::notify(std::string text) {
  // Its 3 s start when it is first drawn, so that a notice given outside a frame (a request
  // from a menu) needs no kit yet.
  notice_ = std::move(text);
  // A second notice replaces the text of one still showing and starts its time again.
  noticePending_ = true;
}

ViewportRequests ViewportInterface::draw(ImVec2 min, ImVec2 max, const ViewportInterfaceInput& in) {
  Kit& kit = Kit::current();
  const double now = kit.nowMs();
  ViewportRequests out;
  const OverlayVisibility v = overlayVisibility(in.facts);
  // Runs for hidden elements too, with 0 as the target, which is what fades them out. The names
  // key the tweens, so each must be unique.
  auto fade = [&](const char* what, bool shown, double ms = kFadeMs,
                  const CubicBezier& c = curve::kDefault) {
    return kit.motion().tween(ImHashStr(what), shown ? 1.f : 0.f, now, ms, c);
  };
  const float welcome = fade("vp.welcome", v.welcome);
  const float loading = fade("vp.loading", v.loading, 200);
  const float banner = fade("vp.banner", v.banner, 200);
  const float toolbar = fade("vp.toolbar", v.toolbar, 300, curve::kEaseOutExpo);
  const float badge = fade("vp.badge", v.badge, 200);
  const float drag = fade("vp.drag", v.dragOverlay, 200);
  // Kept because the fact is already empty while the banner fades out and still needs its text.
  if (in.facts.error) lastError_ = *in.facts.error;

  bool fast = false;
  auto moving = [&](float value, bool shown) {
    if (value != (shown ? 1.f : 0.f)) fast = true;
  };
  moving(welcome, v.welcome);
  moving(loading, v.loading);
  moving(banner, v.banner);
  moving(toolbar, v.toolbar);
  moving(badge, v.badge);
  moving(drag, v.dragOverlay);

  // The banner's band at the top: the welcome screen's column stays below it.
  const float bannerTop = 16 + toolbar * (48 + 12);
  // In logical pixels. With the toolbar fully in, bannerTop is 16 + 48 + 12 = 76 and the band 76 +
  // 44 = 120; it grows with the banner's fade, so the column below moves gradually.
  const float bannerBand =
      banner > 0 && !lastError_.empty() ? banner * (bannerTop + kBannerHeight) : 0;
  if (welcome > 0) {
    // A negative value means not showing, so the time starts anew at each appearance; the first
    // 1.2 s of it run at the full frame rate.
    if (welcomeSince_ < 0) welcomeSince_ = now;
    const double shown = now - welcomeSince_;
    if (shown < 1200) fast = true;
    out.browse = welcomeScreen(min, max,
                               {.backend = in.backend,
                                .vulkan = in.vulkan,
                                .logo = in.logo,
                                .opacity = welcome,
                                .shownMs = shown,
                                .nowMs = now,
                                .topInset = bannerBand});
  } else {
    welcomeSince_ = -1;
  }
  if (badge > 0)
    engineStatusBadge(ImGui::GetWindowDrawList(), min, max, in.backend, in.vulkan, badge,
                      in.backdrop);
  if (toolbar > 0) {
    out.toolbar = viewportToolbar(min, max, in.toolbar, toolbar, (1 - toolbar) * kit.px(-20),
                                  in.backdrop, min, max);
    if (in.toolbar.autoRotate) fast = true;
  }
  if (loading > 0) {
    loadingOverlay(min, max, loading, in.load, in.backdrop);
    fast = true;
  }
  if (banner > 0 && !lastError_.empty())
    // Below the toolbar while it shows, so neither hides the other.
    out.dismissError = errorBanner(min, max, lastError_, banner, kit.px(bannerTop), in.backdrop);
  if (noticePending_) {
    noticePending_ = false;
    noticeSince_ = now;
  }
  if (noticeSince_ >= 0) {
    const double age = now - noticeSince_;
    // Full for 3 s, then 300 ms of fading: at an age of 3150 ms the opacity is 0.5.
    const float o = age < kNoticeMs ? 1.f : 1.f - static_cast<float>((age - kNoticeMs) / kFadeMs);
    if (o <= 0) {
      noticeSince_ = -1;
    } else {
      ImGui::GetForegroundDrawList()->PushClipRect(min, max, true);
      notice(ImGui::GetForegroundDrawList(), min, max, notice_, o);
      ImGui::GetForegroundDrawList()->PopClipRect();
      if (age >= kNoticeMs) fast = true;
    }
  }
  if (drag > 0) {
    dragOverlay(min, max, drag, now, in.backdrop);
    fast = true;
  }

  // Comes after this frame's overlay windows are drawn, so one created just now is put in order at
  // once.
  stackInOrder({"##welcome", "##viewportToolbar", "##loading", "##errorBanner"});

  // One more frame after motion ends: what lies under the pointer is found from the windows of
  // the frame before, so the last frame of a fade would leave the 3D view's hover stale.
  const bool again = fast || movedLastFrame_;
  movedLastFrame_ = fast;
  if (again)
    nextFrameMs_ = now;
  else if (noticeSince_ >= 0)
    nextFrameMs_ = noticeSince_ + kNoticeMs;
  else if (welcome > 0)
    nextFrameMs_ = now + 100;  // the background's slow drift
  else
    nextFrameMs_.reset();
  return out;
}

}  // namespace ombrix::ui::frame
