/*
 * Draws the animation player's bar in its full or minimized form, handles its pointer and key
 * input, and shows its pop-up menus. Each frame draw() lets the model follow, closes menus on a
 * press outside them, draws one form of the bar, then the open menus. Drawing the bar refills
 * parts_, the screen rectangles of what is shown; the menus are placed by them, and the next
 * frame's outside-press test reads them. drawFull() also leaves in fit_ which parts the width
 * allowed, so the overflow menu can offer the rest. Playback changes go through the model,
 * minimizing through the store.
 */
#include "ui/timeline/AnimationTimeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::timeline {
namespace {

using namespace ui::kit;

// What control() reports for one frame. The rectangle and id are filled in even when the control
// is clipped away, so a caller can go on laying out and drawing with them; the three flags then
// stay false.
struct Hit {
  ImGuiID id = 0;
  ImRect rect;
  bool hovered = false;
  bool held = false;
  // True for the single frame in which a click completes or, for a focusable control, a key
  // activates it.
  bool pressed = false;
};

// A control at an absolute place of the current window: pointer behaviour, keyboard focus (when
// `focusable`) and the hand pointer.
Hit control(const char* name, ImVec2 min, ImVec2 size, bool focusable = true) {
  Kit& kit = Kit::current();
  Hit h;
  h.id = ImGui::GetID(name);
  h.rect = ImRect(min, ImVec2(min.x + size.x, min.y + size.y));
  // The position is absolute, so the cursor is moved there first; ItemSize then lets the window
  // count the rectangle as content.
  ImGui::SetCursorScreenPos(min);
  ImGui::ItemSize(h.rect);
  // ItemAdd is false for an item outside the clip rectangle, such as a menu row scrolled out of
  // view. Such an item takes no input this frame.
  if (!ImGui::ItemAdd(h.rect, h.id)) return h;
  h.pressed = ImGui::ButtonBehavior(h.rect, h.id, &h.hovered, &h.held);
  kit.setLastItem(h.id, false);
  if (focusable) {
    // Tab reaches the bar's buttons, but a click leaves no focus behind, as on a media player's
    // bar: Space then stays the window's Play/Pause instead of pressing the clicked button again.
    kit.focusable(h.id);
    // Focus that came without a visible ring is the kind a click leaves, so it is dropped at once;
    // focus reached by keyboard stays.
    if (kit.focused(h.id) && !kit.focusVisible()) kit.focus(0, false);
    // Or-ed in, so callers handle a click and a key press through the same flag.
    h.pressed |= kit.activatedByKey(h.id);
  }
  if (h.hovered) kit.setCursor(Cursor::Hand);
  return h;
}

// Eases one colour of a control towards its target. The key joins the control's id with `what`, so
// fill, border and text of the same control ease separately; two colours of one control must not
// share a name, or they would pull the same value to different targets.
ImU32 tween(const Hit& h, const char* what, ImU32 target) {
  Kit& kit = Kit::current();
  return kit.motion().tweenColor(subId(h.id, what), target, kit.nowMs(), duration::kTransitionMs);
}

void icon(ImDrawList* dl, std::string_view name, float size, ImVec2 centre, ImU32 color) {
  Kit& kit = Kit::current();
  const float s = kit.px(size);
  drawIcon(dl, kit.fonts().icons(size),
           ImVec2(std::round(centre.x - s / 2), std::round(centre.y - s / 2)), s, color,
           kit.icon(name));
}

// A square icon button whose surface shows only under the pointer, with its focus ring and
// tooltip. `size` and `radius` are in unscaled pixels.
Hit ghostButton(ImDrawList* dl, const char* name, ImVec2 min, float size, float radius,
                std::string_view glyph, ImU32 idleInk, const char* hint) {
  Kit& kit = Kit::current();
  const Hit h = control(name, min, kit.px(ImVec2(size, size)));
  // The idle fill is the hover colour at zero alpha rather than plain transparent black, so the
  // fade changes only the opacity and not the hue.
  fillRect(dl, h.rect.Min, h.rect.Max,
           tween(h, "fill", h.hovered ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0)),
           kit.px(radius));
  icon(dl, glyph, 16, h.rect.GetCenter(),
       tween(h, "text", h.hovered ? color::kTextPrimary : idleInk));
  if (kit.showsFocusRing(h.id))
    focusOutline(dl, h.rect.Min, h.rect.Max, kit.px(radius), kit.scale());
  // A null hint means no tooltip; the overflow button passes null while its menu is open.
  if (hint) tooltip(hint);
  return h;
}

// A chevron that turns upside down (over the colour transition's time) while `turned`.
void chevron(ImDrawList* dl, const Hit& h, std::string_view name, float size, ImVec2 centre,
             ImU32 color, bool turned) {
  Kit& kit = Kit::current();
  const float angle =
      kit.motion().tween(subId(h.id, "turn"), turned ? std::numbers::pi_v<float> : 0, kit.nowMs(),
                         duration::kTransitionMs);
  // Remembers where the icon's vertices begin, so that the rotation below turns these alone and
  // leaves alone what the list already holds.
  const int first = dl->VtxBuffer.Size;
  icon(dl, name, size, centre, color);
  if (angle != 0) rotateVertices(dl, first, centre, angle);
}

// Rounds the position to whole pixels, so callers may pass the fractions that centring and right
// alignment give.
void text(ImDrawList* dl, ImFont* font, ImVec2 at, float lineHeight, ImU32 color,
          std::string_view s) {
  textOnLine(dl, font, std::round(at.x), std::round(at.y), lineHeight, color, s);
}

void divider(ImDrawList* dl, float x, float midY) {
  Kit& kit = Kit::current();
  dl->AddRectFilled(ImVec2(x, std::round(midY - kit.px(12))),
                    ImVec2(x + kit.px(1), std::round(midY + kit.px(12))), color::kBorder);
}

// Accent text on accent at 15 % with an accent border at 30 %, or the plain bordered look.
struct Look {
  // The three colours of a bordered button. Callers pass each one through tween(), so a change of
  // state fades.
  ImU32 fill, border, text;
};
// Picks the accent look for a setting that is not at its default, such as a speed other than 1.
// The accent look ignores hover; only the plain look brightens its border and text under the
// pointer.
Look accentOr(bool accent, bool hovered) {
  if (accent)
    return {withAlpha(color::kAccent, 0.15f), withAlpha(color::kAccent, 0.3f), color::kAccent};
  return {color::kSurfaceHover, hovered ? color::kBorderHover : color::kBorder,
          hovered ? color::kTextPrimary : color::kTextMuted};
}

// Upper-cases byte by byte, which suits plain ASCII labels. The cast to unsigned char is needed
// because toupper is undefined for negative values other than EOF, and char may be signed.
std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A clip without a group has no name and yields an empty string, so callers need no null test of
// their own.
std::string clipName(const AnimationClip& clip) {
  return clip.group ? clip.group->name() : std::string();
}

// The fade and 8 px rise of a pop-up that opened `age` ms ago.
struct Entrance {
  // `opacity` runs from 0 to 1. `rise` is the distance still to go, in unscaled pixels, and is
  // added to the menu's y, so the menu starts low and moves up.
  float opacity, rise;
};
Entrance entrance(double age) {
  const float t = anim::fadeIn(age);
  return {t, 8 * (1 - t)};
}

// A pop-up menu's window over `box`, in front of the rest, with its shadow, elevated surface and
// border drawn; the caller draws its rows into the list returned and ends the window. `padding`
// and `rowGap` are for rows laid out by the window itself.
ImDrawList* beginMenuCard(const char* name, const ImRect& box, ImVec2 padding = ImVec2(0, 0),
                          float rowGap = -1) {
  Kit& kit = Kit::current();
  ImGui::SetNextWindowPos(box.Min);
  ImGui::SetNextWindowSize(box.GetSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  // The pop after Begin must match the number of pushes, which depends on whether a row gap was
  // given; the default of -1 leaves the item spacing alone.
  const int styles = rowGap >= 0 ? 2 : 1;
  if (rowGap >= 0) ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, rowGap));
  // The window has no background of its own because the card is painted by hand below. It takes no
  // focus when it appears, so opening a menu does not pull focus from the window beneath.
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar(styles);
  // Repeated each frame, so a click that raises another window cannot leave the menu behind it.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float r = kit.px(radius::k12);
  // The shadow falls outside the window's box, where the window's own clip rectangle would cut it
  // off, so clipping is widened for this one call.
  dl->PushClipRectFullScreen();
  drawShadow(dl, box.Min, box.Max, r, shadow::kPopup, kit.scale());
  dl->PopClipRect();
  fillRect(dl, box.Min, box.Max, color::kSurfaceElevated, r);
  strokeRect(dl, box.Min, box.Max, color::kBorder, r, kit.px(1));
  return dl;
}

}  // namespace

AnimationTimeline::AnimationTimeline(OmbrixViewerStore& store, TimelineModel& model)
    : store_(store), model_(model) {}

// Zero without a selected clip, in agreement with draw(), which then shows nothing.
float AnimationTimeline::height() const {
  if (!model_.selectedClip()) return 0;
  return store_.state().ui->bottomPanelMinimized ? kMinimizedHeight : kFullHeight;
}

void AnimationTimeline::draw(const ImRect& region, float windowWidth) {
  Kit& kit = Kit::current();
  if (!model_.selectedClip()) {
    // With no clip there is nothing to play, so menus and a running drag are dropped here;
    // otherwise they would come back as they were once a clip is selected again.
    clipMenu_ = speedMenu_ = overflowMenu_ = dragging_ = false;
    return;
  }
  model_.follow();
  // Has to run before the bar is drawn: it tests against last frame's parts_, which is what the
  // user saw when pressing, and drawing the bar resets parts_.
  closeOnOutsidePress();
  // The region comes in unscaled pixels; from here on everything is in scaled screen pixels.
  const ImRect bar(kit.px(region.Min), kit.px(region.Max));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(bar.Min, bar.Max, color::kSurface);
  dl->AddRectFilled(bar.Min, ImVec2(bar.Max.x, bar.Min.y + kit.px(1)), color::kBorder);
  ImGui::PushClipRect(bar.Min, bar.Max, true);
  // The bar is drawn into its host's window, whose other controls may share a name with its own.
  ImGui::PushID("player");
  // Read once, so the form chosen here stays in force for the whole frame even if the button
  // inside it changes the store.
  const bool minimized = store_.state().ui->bottomPanelMinimized;
  if (minimized) {
    // The minimized bar has none of the buttons these menus hang from.
    clipMenu_ = speedMenu_ = overflowMenu_ = false;
    drawMinimized(bar);
  } else {
    drawFull(bar, windowWidth);
  }
  ImGui::PopID();
  ImGui::PopClipRect();
  // The menus come after the clip rectangle and the id scope are popped, as they are windows of
  // their own that reach above the bar. The overflow menu goes first: a press on one of its rows
  // opens the clip or speed menu, which the next two lines then draw in the same frame.
  if (overflowMenu_) drawOverflowMenu();
  if (clipMenu_) drawClipMenu();
  if (speedMenu_) drawSpeedMenu();
}

// Closes a menu when the left button goes down outside both the menu and the button it hangs from.
// The button is left out on purpose: it acts on release, so closing on the press would make that
// release open the menu again. Presses inside the menu are left to its rows.
void AnimationTimeline::closeOnOutsidePress() {
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.MouseClicked[0]) return;
  const ImVec2 at = io.MousePos;
  if (clipMenu_ && !clipAnchor().Contains(at) && !parts_.clipMenu.Contains(at)) clipMenu_ = false;
  if (speedMenu_ && !speedAnchor().Contains(at) && !parts_.speedMenu.Contains(at))
    speedMenu_ = false;
  if (overflowMenu_ && !parts_.overflow.Contains(at) && !parts_.overflowMenu.Contains(at))
    overflowMenu_ = false;
}

// Handles the pointer on the track for both forms of the bar. With `scrub`, dragging seeks as the
// pointer moves and a handle is drawn; without it, only a completed click seeks. Callers draw the
// track and its fill first, so that the handle lies on top.
void AnimationTimeline::trackInput(const ImRect& track, bool scrub) {
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  // The hit zone is a little taller than the 8 px (6 px) track, which is hard to catch.
  const float extra = kit.px(4);
  const ImRect zone(ImVec2(track.Min.x, track.Min.y - extra),
                    ImVec2(track.Max.x, track.Max.y + extra));
  // Not focusable, so Tab passes over the track.
  const Hit h = control(scrub ? "##track" : "##miniTrack", zone.Min, zone.GetSize(), false);
  // The pointer stands on whole pixels: the first and the last pixel of the track are its ends.
  const auto seekHere = [&] {
    // Gives the model a fraction of the track. For a track 201 px wide starting at x = 100, the
    // pointer at 200 gives 100 / 200 = 0.5 and the last pixel, 300, gives 1. The lower bound of 1
    // avoids dividing by zero on a track with hardly any width.
    model_.seek((io.MousePos.x - track.Min.x) / std::max(1.f, track.GetWidth() - 1));
  };
  if (scrub) {
    // The press only starts a drag; moves over the track seek; leaving it or letting go ends it.
    if (ImGui::IsItemActivated()) dragging_ = true;
    // Tested against the zone itself rather than the control's hover state, so the drag ends
    // exactly when the pointer leaves the zone or the button is up. Coming back with the button
    // still held does not resume it; that takes a new press.
    const bool over = zone.Contains(io.MousePos);
    if (!over || !io.MouseDown[0]) {
      dragging_ = false;
    } else if (dragging_ && !ImGui::IsItemActivated() &&
               (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
      seekHere();
    }
  }
  // A completed click seeks even if the pointer never moved, which the drag branch above would
  // ignore.
  if (h.pressed) seekHere();
  parts_.track = track;
  // The handle shows where the pointer is over the track.
  if (scrub && (h.hovered || dragging_)) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The frame is asked for again rather than passed in, because a seek above may just have
    // changed it. Progress is a percentage, hence the division by 100.
    const float fill =
        track.Min.x + track.GetWidth() *
                          static_cast<float>(model_.span().progress(model_.displayedFrame()) / 100);
    const ImVec2 c(fill, track.GetCenter().y);
    dl->AddCircleFilled(c, kit.px(6), color::kWhite, 24);
    // The ring is 2 px thick around a radius of 5, so it covers radii 4 to 6 and ends flush with
    // the white disc.
    dl->AddCircle(c, kit.px(6) - kit.px(1), color::kAccent, 24, kit.px(2));
  }
}

// Works in two passes. The first measures the parts and decides in `fit` which of them show; the
// second walks x from left to right and draws them, recording each rectangle in parts_. The widths
// and gaps used in drawing must match those summed in timeRoom(), or the parts would overlap or
// run out of the bar.
void AnimationTimeline::drawFull(const ImRect& bar, float windowWidth) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The records as they are now, held: the controls below change the store as they go.
  const Ref<std::vector<AnimationClip>> clips = store_.state().animations;
  const Ref<AnimationPlayerState> held = store_.state().playerState;
  const AnimationPlayerState& player = *held;
  const AnimationClip& clip = *model_.selectedClip();
  const ClipSpan span = model_.span();
  const double frame = model_.displayedFrame();
  const bool several = clips->size() > 1;
  // The top pixel of the bar is its border line, so the centre is taken of what lies below it.
  const float midY = std::round((bar.Min.y + kit.px(1) + bar.Max.y) / 2);

  // Widths first: the time area takes what the rest leaves.
  ImFont* nameFont = kit.font(Weight::Medium, 12);
  const std::string name = clipName(clip);
  // Left padding, dot and gap, then gap and chevron if there is a choice of clips, then right
  // padding. With several clips that is 28 + 22 + 12 = 62 px at scale 1, to which the name is
  // added.
  const float selectorFixed = kit.px(12 + 8 + 8) + (several ? kit.px(8 + 14) : 0) + kit.px(12);
  const float selectorContent = selectorFixed + measure(nameFont, name).x;
  const LoopModeEntry& loop = loopModeEntry(player.loopMode);
  ImFont* loopFont = kit.font(Weight::Semibold, 10, Spacing::Wide);
  const std::string loopLabel = upperText(loop.label);
  ImFont* speedFont = kit.font(Weight::Semibold, 12);
  const std::string speed = speedText(player.speed);
  // The minimum width keeps the button from changing size between short speed labels; a longer
  // text still gets the room it needs. The two times below do the same with 42 px.
  const float speedTextW = std::round(std::max(kit.px(24), measure(speedFont, speed).x));
  ImFont* mono = kit.fonts().mono(Weight::Normal, 12);
  const std::string elapsedText = formatFrames(span.elapsed(frame));
  const std::string totalText = formatFrames(span.length);
  const float elapsedW = std::round(std::max(kit.px(42), measure(mono, elapsedText).x));
  const float totalW = std::round(std::max(kit.px(42), measure(mono, totalText).x));

  // The bar can be far narrower than its parts. It gives way a step at a time, the least needed
  // part first, until the track keeps a width a pointer can aim at: the loop's label and the
  // speed's icon, then the speed and the loop mode (to the overflow menu), the look's spacing,
  // the clip selector (to the overflow menu), the total and the elapsed time, and last the
  // frame steps (the Animation menu has them). Whatever shows is whole, never cut off.
  FullFit fit;
  // At scale 1 with several clips, a 40 px name gives 102 and is raised to 120; a 100 px name
  // gives 162 and stays; a 150 px name gives 212, is held at 180, and the name is later shortened
  // to the 118 px left.
  fit.selector = std::round(std::clamp(selectorContent, kit.px(120), kit.px(180)));
  // Takes the fit as an argument so that the same sum serves both for trying fits and for the
  // final drawing. Padding, icon and padding make 36 px; a label adds a 6 px gap and its own
  // width.
  const auto loopWidth = [&](const FullFit& f) {
    return std::round(kit.px(10 + 16 + 10) +
                      (f.label ? kit.px(6) + measure(loopFont, loopLabel).x : 0));
  };
  const auto speedWidth = [&](const FullFit& f) {
    // With a 24 px text at scale 1 this is 32 + 24 + 26 = 82 px with the gauge icon and 10 + 24 +
    // 26 = 60 px without it.
    return (f.speedIcon ? kit.px(10 + 16 + 6) : kit.px(10)) + speedTextW + kit.px(4 + 12 + 10);
  };
  // The time area's width for a fit: what the other parts leave.
  const auto timeRoom = [&](const FullFit& f) {
    const float gap = kit.px(f.gap);
    // Both outer paddings, the 28 px minimize button, and the divider after it with a gap on
    // either side. With a padding of 12 and a gap of 8 this is 24 + 28 + 16 + 1 = 69 px.
    float used = 2 * kit.px(f.pad) + kit.px(28) + 2 * gap + kit.px(1);
    if (f.selector > 0) used += f.selector + 2 * gap + kit.px(1);
    // Previous, play and next with 8 px between them make 120 px; play alone takes 40. The gap at
    // the end leads to the time area.
    used += (f.steps ? kit.px(32 + 8 + 40 + 8 + 32) : kit.px(40)) + gap;
    // The overflow button takes room as well, so when dropping a part brings it in, the saving is
    // counted less its width.
    const bool overflow = f.overflow();
    if (f.loop || f.speed || overflow) used += 2 * gap + kit.px(1);
    float right = 0;
    int rightParts = 0;
    if (f.loop) right += loopWidth(f), ++rightParts;
    if (f.speed) right += speedWidth(f), ++rightParts;
    if (overflow) right += kit.px(kOverflowButton), ++rightParts;
    // Only the gaps between the parts on the right count here, one fewer than there are parts; the
    // bar's own padding follows the last.
    used += right + static_cast<float>(std::max(0, rightParts - 1)) * gap;
    return bar.GetWidth() - used;
  };
  const auto trackRoom = [&](const FullFit& f) {
    const float gap = kit.px(f.gap);
    // The times and their gaps come out of the time area, so hiding them widens the track without
    // moving anything else.
    return timeRoom(f) - (f.elapsed ? elapsedW + gap : 0) - (f.total ? totalW + gap : 0);
  };
  // The label needs a window of 640 px, and gives way before the time area goes below 180 px.
  fit.label = windowWidth >= 640 && timeRoom(fit) >= kit.px(180);
  const float minTrack = kit.px(kMinTrackWidth);
  // Captures `fit` by reference, so each call measures the fit with the cuts made so far. Once the
  // track is wide enough, the remaining steps are skipped and the cuts already made stay.
  const auto fits = [&] { return trackRoom(fit) >= minTrack; };
  if (!fits()) fit.speedIcon = false;
  if (!fits()) fit.speed = false;
  if (!fits()) fit.loop = false;
  if (!fits()) fit.pad = 12, fit.gap = 8;
  if (!fits()) fit.selector = std::min(fit.selector, std::round(kit.px(120)));
  // Pointers to members let one loop switch the three flags off in this order, testing the width
  // again before each.
  bool FullFit::*const steps[] = {&FullFit::total, &FullFit::elapsed, &FullFit::steps};
  if (!fits()) fit.selector = 0;
  for (bool FullFit::*step : steps)
    if (!fits()) fit.*step = false;
  // Kept for drawOverflowMenu(), which runs later in the frame and shows a row for the selector,
  // loop and speed if they are missing here.
  fit_ = fit;

  const float gap = kit.px(fit.gap);
  const float selectorW = fit.selector;
  const float loopW = loopWidth(fit);
  const float speedW = speedWidth(fit);
  // A bar too narrow even for the smallest fit would give a negative width, so it stops at zero.
  const float timeW = std::round(std::max(0.f, timeRoom(fit)));
  // Every rectangle goes back to empty, so a part that is not drawn this frame has zero width. The
  // checks at the end of this method rely on that to close menus that have lost their button.
  parts_ = Parts{};

  float x = bar.Min.x + kit.px(fit.pad);
  // Minimize.
  {
    const Hit h = ghostButton(dl, "##minimize", ImVec2(x, midY - kit.px(14)), 28, radius::k6,
                              "chevrons-down", color::kTextMuted, "Minimize Player");
    parts_.minimize = h.rect;
    if (h.pressed) store_.setBottomPanelMinimized(true);
    x = h.rect.Max.x + gap;
  }
  divider(dl, x, midY);
  x += kit.px(1) + gap;

  // Clip selector.
  if (fit.selector > 0) {
    const Hit h =
        control("##clipSelector", ImVec2(x, midY - kit.px(16)), ImVec2(selectorW, kit.px(32)));
    parts_.selector = h.rect;
    const float r = kit.px(radius::k8);
    // A 2 px ring just outside the selector marks it while the clip menu is open. Its radius grows
    // by the same 2 px to stay parallel to the selector's corners.
    if (clipMenu_) {
      const float two = kit.px(2);
      strokeRect(dl, ImVec2(h.rect.Min.x - two, h.rect.Min.y - two),
                 ImVec2(h.rect.Max.x + two, h.rect.Max.y + two), withAlpha(color::kAccent, 0.3f),
                 r + two, two);
    }
    fillRect(dl, h.rect.Min, h.rect.Max, color::kSurfaceHover, r);
    strokeRect(dl, h.rect.Min, h.rect.Max,
               tween(h, "border", h.hovered ? color::kBorderHover : color::kBorder), r, kit.px(1));
    if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, r, kit.scale());
    float cx = h.rect.Min.x + kit.px(12);
    // The playing state shows at once (no easing): it must be right on the first frame drawn.
    dl->AddCircleFilled(ImVec2(cx + kit.px(4), midY), kit.px(4),
                        player.isPlaying ? palette::kGreen500 : color::kTextMuted, 16);
    cx += kit.px(8 + 8);
    // Takes off the same right padding, chevron and gap that selectorFixed counted, so the
    // shortened name ends before the chevron.
    const float nameRoom = h.rect.Max.x - kit.px(12) - (several ? kit.px(14 + 8) : 0) - cx;
    text(dl, nameFont, ImVec2(cx, midY - kit.px(8)), kit.px(16), color::kTextPrimary,
         fitText(nameFont, name, nameRoom));
    if (several)
      chevron(dl, h, "chevron-down", 14, ImVec2(h.rect.Max.x - kit.px(12 + 7), midY),
              color::kTextMuted, clipMenu_);
    // Pressing toggles a menu that was opened from here. If the open one hangs from the overflow
    // button instead, the press moves it to the selector rather than closing it. With a single
    // clip a press does nothing.
    if (h.pressed && several) openClipMenu(!clipMenu_ || clipFromOverflow_, false);
    x = h.rect.Max.x + gap;
    divider(dl, x, midY);
    x += kit.px(1) + gap;
  }

  // Transport.
  const auto stepButton = [&](const char* id, const char* glyph, const char* hint, double delta) {
    const Hit h = ghostButton(dl, id, ImVec2(x, midY - kit.px(16)), 32, radius::k8, glyph,
                              color::kTextSecondary, hint);
    if (h.pressed) model_.step(delta);
    x = h.rect.Max.x + kit.px(8);
    return h.rect;
  };
  if (fit.steps) parts_.previous = stepButton("##previous", "skip-back", "Previous Frame", -1);
  {
    const Hit h = control("##play", ImVec2(x, midY - kit.px(20)), kit.px(ImVec2(40, 40)));
    parts_.play = h.rect;
    const bool playing = player.isPlaying;
    // Accent while playing or hovered, the darker or lighter hover accent when both hold, and the
    // raised surface colour when idle. Only the idle disc gets a border below.
    const ImU32 fill = playing || h.hovered
                           ? (h.hovered && playing ? color::kAccentHover : color::kAccent)
                           : color::kSurfaceElevated;
    const ImVec2 c = h.rect.GetCenter();
    dl->AddCircleFilled(c, kit.px(20), fill, 32);
    if (!playing && !h.hovered)
      dl->AddCircle(c, kit.px(20) - kit.px(0.5f), color::kBorder, 32, kit.px(1));
    if (playing)
      icon(dl, "pause", 16, c, color::kWhite);
    else
      icon(dl, "play", 16, ImVec2(c.x + kit.px(2), c.y),
           h.hovered ? color::kWhite : color::kTextPrimary);
    if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, kit.px(20), kit.scale());
    // `player` is the record held since the start of the method, so the button shows the new state
    // from the next frame on.
    if (h.pressed) model_.togglePlay();
    x = h.rect.Max.x + kit.px(8);
  }
  if (fit.steps) parts_.next = stepButton("##next", "skip-forward", "Next Frame", 1);
  // The last transport button already moved x by 8 px; this swaps that for the current gap. At a
  // gap of 8 it changes nothing.
  x += gap - kit.px(8);

  // Time area: elapsed, track, total.
  {
    float trackX = x;
    if (fit.elapsed) {
      parts_.elapsed = ImRect(ImVec2(x, midY - kit.px(8)), ImVec2(x + elapsedW, midY + kit.px(8)));
      // Right-aligned in its slot, so the text stays beside the track as it changes length: a 35
      // px text in a 42 px slot starts 7 px in.
      text(dl, mono, ImVec2(x + elapsedW - measure(mono, elapsedText).x, midY - kit.px(8)),
           kit.px(16), color::kAccent, elapsedText);
      trackX += elapsedW + gap;
    }
    const float trackW =
        std::max(0.f, timeW - (fit.elapsed ? elapsedW + gap : 0) - (fit.total ? totalW + gap : 0));
    const ImRect track(ImVec2(trackX, midY - kit.px(4)), ImVec2(trackX + trackW, midY + kit.px(4)));
    const float r = kit.px(4);
    fillRect(dl, track.Min, track.Max, color::kBackground, r);
    // Progress is a percentage: 30 on a 400 px track fills 120 px.
    const float fillW = trackW * static_cast<float>(span.progress(frame) / 100);
    if (fillW > 0) {
      // A very short fill is narrower than its rounded ends, so drawing is confined to the track.
      ImGui::PushClipRect(track.Min, track.Max, true);
      fillRect(dl, track.Min, ImVec2(track.Min.x + fillW, track.Max.y), color::kAccent, r);
      ImGui::PopClipRect();
    }
    trackInput(track, true);
    if (fit.total) {
      const float totalX = track.Max.x + gap;
      parts_.total =
          ImRect(ImVec2(totalX, midY - kit.px(8)), ImVec2(totalX + totalW, midY + kit.px(8)));
      text(dl, mono, ImVec2(totalX, midY - kit.px(8)), kit.px(16), color::kTextMuted, totalText);
    }
    // Moves on by the whole time area instead of by what was drawn in it, which keeps the parts to
    // the right in the place timeRoom() reserved.
    x += timeW + gap;
  }
  if (fit.loop || fit.speed || fit.overflow()) {
    divider(dl, x, midY);
    x += kit.px(1) + gap;
  }

  // Loop mode.
  if (fit.loop) {
    const Hit h = control("##loop", ImVec2(x, midY - kit.px(16)), ImVec2(loopW, kit.px(32)));
    parts_.loop = h.rect;
    const Look look = accentOr(player.loopMode != kLoopOnce, h.hovered);
    const float r = kit.px(radius::k8);
    fillRect(dl, h.rect.Min, h.rect.Max, tween(h, "fill", look.fill), r);
    strokeRect(dl, h.rect.Min, h.rect.Max, tween(h, "border", look.border), r, kit.px(1));
    // Eased once and shared by icon and label, so both change colour in step.
    const ImU32 ink = tween(h, "text", look.text);
    icon(dl, loop.icon, 16, ImVec2(h.rect.Min.x + kit.px(10 + 8), midY), ink);
    if (fit.label)
      text(dl, loopFont, ImVec2(h.rect.Min.x + kit.px(10 + 16 + 6), midY - kit.px(7)), kit.px(14),
           ink, loopLabel);
    if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, r, kit.scale());
    tooltip("Loop: " + std::string(loop.label));
    // Acts after drawing, so this frame still shows the old mode throughout.
    if (h.pressed) model_.cycleLoopMode();
    x = h.rect.Max.x + gap;
  }

  // Speed.
  if (fit.speed) {
    const Hit h = control("##speed", ImVec2(x, midY - kit.px(16)), ImVec2(speedW, kit.px(32)));
    parts_.speed = h.rect;
    const Look look = accentOr(player.speed != 1, h.hovered);
    const float r = kit.px(radius::k8);
    fillRect(dl, h.rect.Min, h.rect.Max, tween(h, "fill", look.fill), r);
    strokeRect(dl, h.rect.Min, h.rect.Max, tween(h, "border", look.border), r, kit.px(1));
    const ImU32 ink = tween(h, "text", look.text);
    float cx = h.rect.Min.x + kit.px(10);
    if (fit.speedIcon) {
      icon(dl, "gauge", 16, ImVec2(cx + kit.px(8), midY), ink);
      cx += kit.px(16 + 6);
    }
    // Centred in the slot of at least 24 px, so the chevron after it does not shift between short
    // labels.
    text(dl, speedFont,
         ImVec2(cx + (speedTextW - measure(speedFont, speed).x) / 2, midY - kit.px(8)), kit.px(16),
         ink, speed);
    cx += speedTextW + kit.px(4);
    chevron(dl, h, "chevron-up", 12, ImVec2(cx + kit.px(6), midY), ink, speedMenu_);
    if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, r, kit.scale());
    // The same rule as for the clip selector: a menu opened from here closes, while one hanging
    // from the overflow button moves over to this button.
    if (h.pressed) openSpeedMenu(!speedMenu_ || speedFromOverflow_, false);
    x = h.rect.Max.x + gap;
  }

  // What gave way, in a menu of its own.
  if (fit.overflow()) {
    const Hit h = ghostButton(dl, "##overflow", ImVec2(x, midY - kit.px(kOverflowButton / 2)),
                              kOverflowButton, radius::k6, "ellipsis",
                              overflowMenu_ ? color::kTextPrimary : color::kTextMuted,
                              // The open menu says what the button is for.
                              overflowMenu_ ? nullptr : "More");
    parts_.overflow = h.rect;
    if (h.pressed) {
      overflowMenu_ = !overflowMenu_;
      if (overflowMenu_) {
        // Only one of the three menus is open at a time; openClipMenu() and openSpeedMenu() keep
        // the same rule.
        clipMenu_ = speedMenu_ = false;
        overflowMenuOpenedMs_ = kit.nowMs();
      }
    }
  }
  // A pop-up whose button went away with a narrower bar goes too.
  if (parts_.overflow.GetWidth() <= 0) overflowMenu_ = false;
  // The anchor depends on where the menu was opened from, so a menu opened from the overflow
  // button is tested against that button and not against the missing selector.
  if (clipMenu_ && clipAnchor().GetWidth() <= 0) clipMenu_ = false;
  if (speedMenu_ && speedAnchor().GetWidth() <= 0) speedMenu_ = false;
}

// Opens or closes the clip menu. Closing only clears the flag. Opening also records which button
// it hangs from, closes the other two menus and restarts the entrance by noting the time.
void AnimationTimeline::openClipMenu(bool open, bool fromOverflow) {
  clipMenu_ = open;
  if (!open) return;
  clipFromOverflow_ = fromOverflow;
  speedMenu_ = overflowMenu_ = false;
  clipMenuOpenedMs_ = Kit::current().nowMs();
}

void AnimationTimeline::openSpeedMenu(bool open, bool fromOverflow) {
  speedMenu_ = open;
  if (!open) return;
  speedFromOverflow_ = fromOverflow;
  clipMenu_ = overflowMenu_ = false;
  speedMenuOpenedMs_ = Kit::current().nowMs();
}

// The one-row form: expand button, play button, clip name, track and times. It has no menus or
// frame steps, and its track answers clicks but not drags.
void AnimationTimeline::drawMinimized(const ImRect& bar) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The records as they are now, held: the controls below change the store as they go.
  const Ref<std::vector<AnimationClip>> clips = store_.state().animations;
  const Ref<AnimationPlayerState> held = store_.state().playerState;
  const AnimationPlayerState& player = *held;
  const AnimationClip& clip = *model_.selectedClip();
  const ClipSpan span = model_.span();
  const double frame = model_.displayedFrame();
  const float midY = std::round((bar.Min.y + kit.px(1) + bar.Max.y) / 2);
  const float gap = kit.px(8);
  float x = bar.Min.x + kit.px(12);
  parts_ = Parts{};

  {
    const Hit h = ghostButton(dl, "##expand", ImVec2(x, midY - kit.px(12)), 24, radius::k6,
                              "chevrons-up", color::kTextMuted, "Expand Player");
    // The expand button takes the place of the minimize button in parts_, since the two are never
    // shown together.
    parts_.minimize = h.rect;
    if (h.pressed) store_.setBottomPanelMinimized(false);
    x = h.rect.Max.x + gap;
  }
  {
    const Hit h = control("##miniPlay", ImVec2(x, midY - kit.px(14)), kit.px(ImVec2(28, 28)));
    parts_.play = h.rect;
    const bool playing = player.isPlaying;
    const ImVec2 c = h.rect.GetCenter();
    const ImU32 fill = playing || h.hovered
                           ? (h.hovered && playing ? color::kAccentHover : color::kAccent)
                           : color::kSurfaceElevated;
    dl->AddCircleFilled(c, kit.px(14), fill, 28);
    if (playing)
      icon(dl, "pause", 14, c, color::kWhite);
    else
      icon(dl, "play", 14, ImVec2(c.x + kit.px(1), c.y),
           h.hovered ? color::kWhite : color::kTextPrimary);
    if (kit.showsFocusRing(h.id)) focusOutline(dl, h.rect.Min, h.rect.Max, kit.px(14), kit.scale());
    if (h.pressed) model_.togglePlay();
    x = h.rect.Max.x + gap;
  }
  // The name, then the total, then the elapsed time give way before the track gets too short to
  // aim at.
  ImFont* nameFont = kit.font(Weight::Normal, 11);
  ImFont* mono = kit.fonts().mono(Weight::Normal, 10);
  const std::string elapsed = formatFrames(span.elapsed(frame));
  const std::string both = elapsed + " / " + formatFrames(span.length);
  const float right = bar.Max.x - kit.px(12);
  const float minTrack = kit.px(kMinTrackWidth);
  std::string times = both;
  // Includes the gap before the times, and is zero with the gap when they are empty. It reads
  // `times` on each call, so nameRoom() follows the changes made below.
  const auto timesW = [&] { return times.empty() ? 0.f : measure(mono, times).x + gap; };
  // Room for the name beside a track of the least width, with the gap after the name.
  const auto nameRoom = [&] { return right - x - minTrack - timesW() - gap; };
  // The room is measured again after shortening the times. With 120 px beyond the least track, 90
  // px of full times and gaps of 8 leave 120 - 98 - 8 = 14 for the name, which is below 32; with
  // the elapsed time alone at 40 px they leave 64, so the name shows and the total does not.
  if (nameRoom() < kit.px(32)) times = elapsed;
  const bool showName = nameRoom() >= kit.px(32);
  // The elapsed time goes only when the name is already gone and the track would still be under
  // its least width.
  if (!showName && right - x - minTrack - timesW() < 0) times.clear();
  // `clips` holds the clip's group, and with it the name.
  const std::string name =
      showName ? fitText(nameFont, clipName(clip), std::min(kit.px(120), nameRoom())) : "";
  if (!name.empty()) {
    text(dl, nameFont, ImVec2(x, midY - kit.px(8)), kit.px(16), color::kTextSecondary, name);
    x += measure(nameFont, name).x + gap;
  }

  // The track takes what is left between name and times. In a very narrow bar its right end is
  // held at x, so the rectangle never turns inside out.
  const float trackRight = right - timesW();
  const ImRect track(ImVec2(x, midY - kit.px(3)),
                     ImVec2(std::max(x, trackRight), midY + kit.px(3)));
  fillRect(dl, track.Min, track.Max, color::kBackground, kit.px(3));
  const float fillW = track.GetWidth() * static_cast<float>(span.progress(frame) / 100);
  if (fillW > 0) {
    ImGui::PushClipRect(track.Min, track.Max, true);
    fillRect(dl, track.Min, ImVec2(track.Min.x + fillW, track.Max.y), color::kAccent, kit.px(3));
    ImGui::PopClipRect();
  }
  trackInput(track, false);
  if (!times.empty()) {
    const ImRect at(ImVec2(track.Max.x + gap, midY - kit.px(7)), ImVec2(right, midY + kit.px(7)));
    parts_.elapsed = at;
    // Both times are one text, so they share a rectangle; the total's stays empty when only the
    // elapsed time shows.
    if (times == both) parts_.total = at;
    text(dl, mono, at.Min, kit.px(14), color::kTextMuted, times);
  }
}

// Lists the clips in a scrolling card above the button it was opened from. Rows are placed by hand
// from the scroll position, and the choice is applied only after the window has ended.
void AnimationTimeline::drawClipMenu() {
  Kit& kit = Kit::current();
  const Ref<std::vector<AnimationClip>> held = store_.state().animations;
  const auto& clips = *held;
  const int selected = store_.state().playerState->selectedIndex;
  const float pad = kit.px(6), rowH = kit.px(44), rowGap = kit.px(2);
  // One gap fewer than rows. Six clips make 6 × 46 - 2 = 274 px, and the card is 286 px with its
  // padding; eight make 366, and the card stops at 320 and scrolls.
  const float listH = static_cast<float>(clips.size()) * (rowH + rowGap) - rowGap;
  const float height = std::min(listH + 2 * pad, kit.px(320));
  ImFont* nameFont = kit.font(Weight::Medium, 12);
  ImFont* badgeFont = kit.font(Weight::Bold, 10);
  ImFont* mono = kit.fonts().mono(Weight::Normal, 10);
  // Between 240 and 360 px, following the longest name. Paddings, badge and gaps take 62 px, so a
  // name wider than 298 px is shortened in its row.
  float width = kit.px(240);
  for (const AnimationClip& c : clips)
    width = std::max(width, kit.px(6 + 8 + 24 + 10 + 8 + 6) + measure(nameFont, clipName(c)).x);
  width = std::min(width, kit.px(360));

  const Entrance in = entrance(kit.nowMs() - clipMenuOpenedMs_);
  // Over the selector, its left edge on the selector's; over the overflow button at the bar's
  // right end, its right edge on the button's.
  const ImRect anchor = clipAnchor();
  const ImVec2 at(clipFromOverflow_ ? std::max(0.f, anchor.Max.x - width) : anchor.Min.x,
                  anchor.Min.y - kit.px(8) - height + kit.px(in.rise));
  parts_.clipMenu = ImRect(at, ImVec2(at.x + width, at.y + height));

  ImDrawList* dl = beginMenuCard("##clipMenu", parts_.clipMenu, ImVec2(pad, pad), rowGap);
  // Marks the end of the card's own vertices, so the fade near the end of this method applies to
  // the rows and scroll bar drawn after it.
  const int first = dl->VtxBuffer.Size;
  const ImRect box = parts_.clipMenu;

  const ImRect list(ImVec2(box.Min.x + pad, box.Min.y + pad),
                    ImVec2(box.Max.x - pad, box.Max.y - pad));
  ImGui::PushClipRect(list.Min, list.Max, true);
  int chosen = -1;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // Positions are absolute, so the scroll offset has to be taken off here; the window does not
    // do it for them.
    const ImVec2 rowAt(list.Min.x,
                       list.Min.y + static_cast<float>(i) * (rowH + rowGap) - ImGui::GetScrollY());
    // Every row uses the same control name, and the index makes its id unique. The scope can close
    // right away because tween() works from the finished id in `h`.
    ImGui::PushID(static_cast<int>(i));
    const Hit h = control("##row", rowAt, ImVec2(list.GetWidth(), rowH), false);
    ImGui::PopID();
    const bool isSelected = static_cast<int>(i) == selected;
    const ImU32 fill = isSelected  ? color::kAccent
                       : h.hovered ? color::kSurfaceHover
                                   : withAlpha(color::kSurfaceHover, 0);
    fillRect(dl, h.rect.Min, h.rect.Max, tween(h, "fill", fill), kit.px(radius::k8));
    const ImU32 ink = isSelected  ? color::kWhite
                      : h.hovered ? color::kTextPrimary
                                  : color::kTextSecondary;
    const ImRect badge(ImVec2(h.rect.Min.x + kit.px(8), h.rect.GetCenter().y - kit.px(12)),
                       ImVec2(h.rect.Min.x + kit.px(8 + 24), h.rect.GetCenter().y + kit.px(12)));
    fillRect(dl, badge.Min, badge.Max,
             isSelected ? withAlpha(color::kWhite, 0.2f) : color::kSurfaceHover,
             kit.px(radius::k6));
    const std::string number = std::to_string(i + 1);
    text(dl, badgeFont,
         ImVec2(badge.GetCenter().x - measure(badgeFont, number).x / 2, badge.Min.y + kit.px(5)),
         kit.px(14), isSelected ? color::kWhite : color::kTextMuted, number);
    const float textX = badge.Max.x + kit.px(10);
    const float room = h.rect.Max.x - kit.px(8) - textX;
    text(dl, nameFont, ImVec2(textX, h.rect.Min.y + kit.px(6)), kit.px(16), ink,
         fitText(nameFont, clipName(clips[i]), room));
    // A negative or NaN length becomes 0, since std::max keeps its first argument when the
    // comparison is false. The frame count below also prints an infinite length as 0.
    const double frames = std::max(0.0, clips[i].totalFrames);
    char count[64];
    std::snprintf(count, sizeof count, "%.10g", std::isfinite(frames) ? frames : 0.0);
    text(dl, mono, ImVec2(textX, h.rect.Min.y + kit.px(6 + 16)), kit.px(14),
         isSelected ? withAlpha(color::kWhite, 0.7f) : color::kTextMuted,
         std::string(count) + "f • " + formatFrames(frames));
    // Only noted here: choosing now would change the selection halfway through drawing the list.
    if (h.pressed) chosen = static_cast<int>(i);
  }
  ImGui::PopClipRect();
  // The content's height, so that the window scrolls it.
  ImGui::SetCursorScreenPos(ImVec2(list.Min.x, list.Min.y - ImGui::GetScrollY()));
  ImGui::Dummy(ImVec2(1, listH));
  // The test also guards the division by the maximum scroll below.
  if (ImGui::GetScrollMaxY() > 0) {
    // A thin bar for the scroll position.
    const float visible = list.GetHeight() / (listH);
    // The thumb takes the visible share of the track: for eight clips 308 / 366, about 84 %. It
    // never gets shorter than 16 px, so it stays visible in a long list.
    const float thumbH = std::max(kit.px(16), list.GetHeight() * visible);
    const float t = ImGui::GetScrollY() / ImGui::GetScrollMaxY();
    // The thumb travels only the height it does not fill itself, so it touches the bottom exactly
    // at full scroll.
    const float y = list.Min.y + (list.GetHeight() - thumbH) * t;
    fillRect(dl, ImVec2(box.Max.x - kit.px(5), y), ImVec2(box.Max.x - kit.px(2), y + thumbH),
             color::kBorderHover, kit.px(2));
  }
  if (in.opacity < 1) fadeVertices(dl, first, in.opacity);
  ImGui::End();
  if (chosen >= 0) {
    clipMenu_ = false;
    model_.chooseClip(chosen);
  }
}

// Offers the clip, loop and speed controls that drawFull() left out this frame. The rows have
// fixed heights, so the card's height follows from their number before anything is drawn.
void AnimationTimeline::drawOverflowMenu() {
  Kit& kit = Kit::current();
  const Ref<std::vector<AnimationClip>> clips = store_.state().animations;
  const Ref<AnimationPlayerState> held = store_.state().playerState;
  const AnimationPlayerState& player = *held;
  const AnimationClip* clip = model_.selectedClip();
  if (!clip) return;
  const bool several = clips->size() > 1;
  const bool clipRow = fit_.selector <= 0, loopRow = !fit_.loop, speedRow = !fit_.speed;
  // Adds up the three flags as 0 or 1. Three rows make a card of 12 + 96 + 4 = 112 px, two rows
  // one of 78 px.
  const int rows = clipRow + loopRow + speedRow;
  const float pad = kit.px(6), rowH = kit.px(32), rowGap = kit.px(2);
  const float width = kit.px(220);
  const float height = 2 * pad + static_cast<float>(rows) * rowH +
                       static_cast<float>(std::max(0, rows - 1)) * rowGap;
  const Entrance in = entrance(kit.nowMs() - overflowMenuOpenedMs_);
  const ImRect& anchor = parts_.overflow;
  // Its right edge lines up with the button's, but the menu does not go past the left edge of the
  // screen area at x = 0.
  const ImVec2 at(std::max(0.f, anchor.Max.x - width),
                  anchor.Min.y - kit.px(8) - height + kit.px(in.rise));
  parts_.overflowMenu = ImRect(at, ImVec2(at.x + width, at.y + height));

  ImDrawList* dl = beginMenuCard("##overflowMenu", parts_.overflowMenu);
  const int first = dl->VtxBuffer.Size;
  const ImRect box = parts_.overflowMenu;

  ImFont* font = kit.font(Weight::Medium, 12);
  float y = box.Min.y + pad;
  // A row: its surface under the pointer, the icon and label at the left, a value and a
  // chevron at the right.
  const auto row = [&](const char* id, std::string_view glyph, ImU32 glyphInk,
                       std::string_view label, std::string_view value, bool chevronRight,
                       ImU32 ink) {
    const Hit h = control(id, ImVec2(box.Min.x + pad, y), ImVec2(width - 2 * pad, rowH), false);
    fillRect(
        dl, h.rect.Min, h.rect.Max,
        tween(h, "fill", h.hovered ? color::kSurfaceHover : withAlpha(color::kSurfaceHover, 0)),
        kit.px(radius::k8));
    const float midY = h.rect.GetCenter().y;
    float x = h.rect.Min.x + kit.px(10);
    // A row without an icon name gets a dot instead; the clip row uses it for the playing state,
    // as the selector does.
    if (!glyph.empty()) {
      icon(dl, glyph, 16, ImVec2(x + kit.px(8), midY), glyphInk);
      x += kit.px(16 + 8);
    } else {
      dl->AddCircleFilled(ImVec2(x + kit.px(4), midY), kit.px(4), glyphInk, 16);
      x += kit.px(8 + 8);
    }
    // `right` moves inwards past the chevron and the value, and the label gets what remains. With
    // a 24 px value and a chevron, a 208 px row has 148 - 34 = 114 px for its label.
    float right = h.rect.Max.x - kit.px(10);
    if (chevronRight) {
      icon(dl, "chevron-right", 12, ImVec2(right - kit.px(6), midY), color::kTextMuted);
      right -= kit.px(12 + 6);
    }
    if (!value.empty()) {
      const float vw = measure(font, value).x;
      text(dl, font, ImVec2(right - vw, midY - kit.px(8)), kit.px(16), ink, value);
      right -= vw + kit.px(8);
    }
    text(dl, font, ImVec2(x, midY - kit.px(8)), kit.px(16),
         h.hovered ? color::kTextPrimary : color::kTextSecondary,
         fitText(font, std::string(label), right - x));
    // Each call moves y to the next row, so the calls below must come in the order the rows are to
    // appear.
    y += rowH + rowGap;
    return h;
  };
  bool openClips = false, openSpeeds = false;
  if (clipRow) {
    // The index counts from 0, so the second of five clips reads "2 of 5". A single clip shows
    // neither count nor chevron, and pressing it does nothing.
    const Hit h = row(
        "##moreClip", {}, player.isPlaying ? palette::kGreen500 : color::kTextMuted,
        clipName(*clip),
        several ? std::to_string(player.selectedIndex + 1) + " of " + std::to_string(clips->size())
                : std::string(),
        several, color::kTextMuted);
    parts_.overflowClip = h.rect;
    openClips = h.pressed && several;
  }
  if (loopRow) {
    const LoopModeEntry& loop = loopModeEntry(player.loopMode);
    const bool accent = player.loopMode != kLoopOnce;
    const Hit h = row("##moreLoop", loop.icon, accent ? color::kAccent : color::kTextMuted, "Loop",
                      loop.label, false, accent ? color::kAccent : color::kTextMuted);
    parts_.overflowLoop = h.rect;
    // The menu stays: the row shows the mode it moved to.
    if (h.pressed) model_.cycleLoopMode();
  }
  if (speedRow) {
    const bool accent = player.speed != 1;
    const Hit h = row("##moreSpeed", "gauge", accent ? color::kAccent : color::kTextMuted, "Speed",
                      speedText(player.speed), true, accent ? color::kAccent : color::kTextMuted);
    parts_.overflowSpeed = h.rect;
    openSpeeds = h.pressed;
  }
  if (in.opacity < 1) fadeVertices(dl, first, in.opacity);
  ImGui::End();
  // Opened after End so that the switch does not fall in the middle of this window. Opening closes
  // this menu and hangs the new one from the overflow button.
  if (openClips) openClipMenu(true, true);
  if (openSpeeds) openSpeedMenu(true, true);
}

// Shows the speeds as a single row of buttons. Their widths are measured first, because the card
// is aligned by its right edge and its left edge depends on the total.
void AnimationTimeline::drawSpeedMenu() {
  Kit& kit = Kit::current();
  const double current = store_.state().playerState->speed;
  ImFont* font = kit.font(Weight::Medium, 12);
  const float pad = kit.px(6), buttonH = kit.px(28), between = kit.px(4);
  std::vector<float> widths;
  float width = 2 * pad;
  for (double v : kSpeeds) {
    // At least 38 px, or the text with 8 px on each side: a 30 px label makes a 46 px button. The
    // widths are kept for the drawing loop.
    widths.push_back(std::max(kit.px(38), measure(font, speedText(v)).x + kit.px(16)));
    width += widths.back();
  }
  width += between * static_cast<float>(kSpeeds.size() - 1);
  const float height = buttonH + 2 * pad;
  const Entrance in = entrance(kit.nowMs() - speedMenuOpenedMs_);
  const ImRect anchor = speedAnchor();
  const ImVec2 at(anchor.Max.x - width, anchor.Min.y - kit.px(8) - height + kit.px(in.rise));
  parts_.speedMenu = ImRect(at, ImVec2(at.x + width, at.y + height));

  ImDrawList* dl = beginMenuCard("##speedMenu", parts_.speedMenu);
  const int first = dl->VtxBuffer.Size;
  const ImRect box = parts_.speedMenu;
  float x = box.Min.x + pad;
  std::optional<double> chosen;
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    const double v = kSpeeds[i];
    ImGui::PushID(static_cast<int>(i));
    const Hit h =
        control("##speedChoice", ImVec2(x, box.Min.y + pad), ImVec2(widths[i], buttonH), false);
    ImGui::PopID();
    // An exact comparison: a current speed that is not one of kSpeeds leaves every button
    // unmarked.
    const bool isCurrent = v == current;
    const ImU32 fill = isCurrent   ? color::kAccent
                       : h.hovered ? color::kSurfaceHover
                                   : withAlpha(color::kSurfaceHover, 0);
    fillRect(dl, h.rect.Min, h.rect.Max, tween(h, "fill", fill), kit.px(radius::k8));
    const std::string label = speedText(v);
    text(dl, font,
         ImVec2(h.rect.GetCenter().x - measure(font, label).x / 2, h.rect.Min.y + kit.px(6)),
         kit.px(16),
         isCurrent   ? color::kWhite
         : h.hovered ? color::kTextPrimary
                     : color::kTextSecondary,
         label);
    if (h.pressed) chosen = v;
    x += widths[i] + between;
  }
  if (in.opacity < 1) fadeVertices(dl, first, in.opacity);
  ImGui::End();
  // Applied once the window has ended. An optional is used so that no speed value has to stand for
  // "nothing chosen".
  if (chosen) {
    speedMenu_ = false;
    model_.chooseSpeed(*chosen);
  }
}

}  // namespace ombrix::ui::timeline
