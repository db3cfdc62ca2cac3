/*
 * Draws the kit's form controls in immediate mode and reads their input in the same call. The
 * caller owns the values: it passes the current one in, gets a change back, and must store it for
 * the next frame to show it. What has to outlive a frame is kept here by ImGui ID: typed search
 * text and number fields under edit in static maps, a list's highlight in ImGui's window storage,
 * and eased values in Kit's Motion. Both select functions are thin wrappers around dropDown, whose
 * closed box and open list share the same key stepping and type-ahead search.
 */
#include "ui/kit/Controls.h"

#include <imgui.h>
// (after imgui.h, which it needs)
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "ui/kit/Draw.h"
#include "ui/kit/Internal.h"

namespace ombrix::ui::kit {
namespace {

// GetKeyIndex gives a negative index for a key the platform layer has not mapped, and such a key
// counts as not pressed. IsKeyPressed repeats by default, so holding an arrow keeps stepping.
bool keyPressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index);
}

constexpr double kSpringStiffness = 500;
constexpr double kSpringDamping = 30;

// The field caption shared by NumberField and SelectField: 10 px upper-case, wide spacing.
void fieldLabel(Kit& kit, std::string_view label) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  textOnLine(detail::drawList(), kit.font(Weight::Normal, 10, Spacing::Wide), pos.x, pos.y,
             kit.px(14), color::kTextMuted, detail::upper(detail::shownLabel(label)));
  // The caption is painted straight onto the draw list, which moves no cursor; this reserves its
  // 14 px line and 4 px of space before the box.
  ImGui::Dummy(ImVec2(kit.availableWidth(), kit.px(14 + 4)));
}

// The border's easing is keyed by "##border" in the current ID scope, so a caller must have pushed
// an ID of its own first; otherwise neighbouring fields would share one border colour.
void fieldBox(Kit& kit, ImDrawList* dl, const ImRect& r, bool focused) {
  const ImU32 border =
      kit.motion().tweenColor(ImGui::GetID("##border"), focused ? color::kAccent : color::kBorder,
                              kit.nowMs(), duration::kTransitionMs);
  fillRect(dl, r.Min, r.Max, color::kBackground, kit.px(radius::k6));
  strokeRect(dl, r.Min, r.Max, border, kit.px(radius::k6), kit.px(1));
}

// What a focused drop-down has been typed since its last pause.
struct TypedText {
  std::string text;
  // When the last characters arrived, on the kit's millisecond clock; typedThisFrame measures the
  // pause from here.
  double atMs = 0;
};
// Keyed by the drop-down's ID. dropDown erases an entry when its list opens, so a search begun on
// the closed box does not run on into the list.
std::unordered_map<ImGuiID, TypedText>& typedTexts() {
  static std::unordered_map<ImGuiID, TypedText> texts;
  return texts;
}

char folded(char c) {
  // The cast matters: std::tolower is undefined for a negative char, which bytes of UTF-8 text can
  // be. Folding goes byte by byte, so it is meant for ASCII letters.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The characters typed this frame, and whether the drop-down's search goes on with them.
std::optional<std::string> typedThisFrame(ImGuiID id, double now) {
  const ImGuiIO& io = ImGui::GetIO();
  std::string typed;
  for (ImWchar c : io.InputQueueCharacters)
    if (c > 0x20 && c < 0x7f) typed.push_back(static_cast<char>(c));  // Space opens and chooses
  // Nothing typed this frame gives no value, even when earlier text is still held, so the search
  // is not repeated on idle frames.
  if (typed.empty()) return std::nullopt;
  TypedText& t = typedTexts()[id];
  // "s" and then "t" within the pause search for "st"; after a longer pause the "t" starts a new
  // search.
  if (now - t.atMs > kTypeAheadMs) t.text.clear();
  t.text += typed;
  t.atMs = now;
  return t.text;
}

// A step through the options by key: -1/+1 for Up/Down, or to either end.
std::optional<std::size_t> steppedOption(std::size_t current, std::size_t count) {
  // `current` may equal `count`, which stands for "no option chosen"; Up and Down both go to the
  // first option then. Steps stop at the ends instead of wrapping: with three options, Down from 2
  // stays at 2.
  if (count == 0) return std::nullopt;
  if (keyPressed(ImGuiKey_Home)) return 0;
  if (keyPressed(ImGuiKey_End)) return count - 1;
  if (keyPressed(ImGuiKey_UpArrow)) return current == 0 || current >= count ? 0 : current - 1;
  if (keyPressed(ImGuiKey_DownArrow))
    return current >= count ? 0 : std::min(current + 1, count - 1);
  return std::nullopt;
}

}  // namespace

// Finds the option whose label starts with the typed text, ignoring case, and gives its position
// or no value. `current` is where the search starts from, not a filter.
std::optional<std::size_t> typeAheadMatch(std::span<const SelectOption> options,
                                          std::string_view typed, std::size_t current) {
  if (options.empty() || typed.empty()) return std::nullopt;
  // With Red, Rose and Blue and Red current, "r" finds Rose, and "rr" with Rose current comes
  // round to Red. "ro" with Rose current stays on Rose.
  const bool oneLetter = std::all_of(typed.begin(), typed.end(),
                                     [&](char c) { return folded(c) == folded(typed[0]); });
  // One letter again and again cycles through the options it starts; a longer text is
  // looked for from the current option on, so that it stays while it still matches.
  const std::string_view wanted = oneLetter ? typed.substr(0, 1) : typed;
  // Cycling starts one past the current option. This may be one past the last, which the remainder
  // in the loop brings back to 0.
  const std::size_t start = oneLetter ? current + 1 : current;
  // Looks at each option once, wrapping at the end. When cycling, the current option comes last,
  // so a letter that starts no other label finds it again.
  for (std::size_t k = 0; k < options.size(); ++k) {
    const std::size_t i = (start + k) % options.size();
    const std::string_view label = options[i].label;
    // A label shorter than the text cannot match, and skipping it keeps label[c] within range.
    if (label.size() < wanted.size()) continue;
    bool match = true;
    for (std::size_t c = 0; c < wanted.size() && match; ++c)
      match = folded(label[c]) == folded(wanted[c]);
    if (match) return i;
  }
  return std::nullopt;
}

// Returns true when the user flips the switch, not the new state: the caller inverts its own
// value. The picture follows `on`, so nothing slides until the caller passes the new value in.
bool toggleSwitch(std::string_view idText, bool on, bool disabled) {
  Kit& kit = Kit::current();
  const ImGuiID id = ImGui::GetID(idText.data(), idText.data() + idText.size());
  const detail::Item item = detail::addItem(id, kit.px(ImVec2(40, 20)), disabled);
  if (!disabled) kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  const bool clicked = item.pressed || (!disabled && kit.activatedByKey(id));
  if (!item.visible) return clicked;
  ImDrawList* dl = detail::drawList();
  const int first = dl->VtxBuffer.Size;
  Motion& m = kit.motion();
  const double now = kit.nowMs();
  const ImU32 fill = m.tweenColor(subId(id, "fill"), on ? color::kAccent : color::kSurfaceElevated,
                                  now, duration::kToggleColourMs);
  const ImU32 border =
      m.tweenColor(subId(id, "border"), on ? withAlpha(color::kBorder, 0) : color::kBorder, now,
                   duration::kToggleColourMs);
  const ImU32 knob = m.tweenColor(subId(id, "knob"), on ? color::kWhite : color::kTextMuted, now,
                                  duration::kToggleColourMs);
  // The knob's left edge in logical pixels, 2 when off and 20 when on. Scaling comes after the
  // spring, so the movement does not depend on the display scale.
  const float knobX =
      m.spring(subId(id, "x"), on ? 20.0f : 2.0f, now, kSpringStiffness, kSpringDamping);
  const ImRect& r = item.rect;
  fillRect(dl, r.Min, r.Max, fill, r.GetHeight() / 2);
  strokeRect(dl, r.Min, r.Max, border, r.GetHeight() / 2, kit.px(1));
  const ImVec2 kmin(r.Min.x + kit.px(knobX), r.Min.y + kit.px(2));
  const ImVec2 kmax(kmin.x + kit.px(16), kmin.y + kit.px(16));
  drawShadow(dl, kmin, kmax, kit.px(8), shadow::kMedium, kit.scale());
  dl->AddCircleFilled(ImVec2((kmin.x + kmax.x) / 2, (kmin.y + kmax.y) / 2), kit.px(8), knob, 32);
  // Dims what was added since `first`, the knob's shadow included; the focus ring comes later and
  // keeps its strength.
  if (disabled) fadeVertices(dl, first, 0.4f);
  detail::focusRingIfFocused(kit, item, r.GetHeight() / 2);
  return clicked;
}

// Steps are counted from `min`, not from zero: with min 1, max 10 and step 4, a value of 6 becomes
// 1 + round(1.25) * 4 = 5.
double snapToStep(double value, double min, double max, double step) {
  // An empty or reversed range gives `min`. The check also protects std::clamp, which needs its
  // lower bound not to exceed the upper.
  if (!(max > min)) return min;
  if (step > 0) value = min + std::round((value - min) / step) * step;
  // Clamping after rounding keeps `max` reachable when it is off the grid: from 0 to 10 in steps
  // of 4, the value 10 rounds up to 12 and comes back to 10.
  return std::clamp(value, min, max);
}

// Returns a value on frames where the pointer or a key moves the slider away from `value`, and
// nothing otherwise. The pointer is read first, then the keys, so a key press overrides a drag in
// the same frame.
std::optional<double> labeledSlider(std::string_view label, std::string_view icon, double value,
                                    double min, double max, double step,
                                    const std::function<std::string(double)>& format) {
  Kit& kit = Kit::current();
  const float width = kit.availableWidth();
  // Scopes the "##track" ID below to this label, so sliders in one window do not share an item.
  ImGui::PushID(label.data(), label.data() + label.size());
  ImDrawList* dl = detail::drawList();

  // Header row, 16 px: icon and label at the left, the value at the right.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float line = kit.px(16);
  float x = pos.x;
  if (!icon.empty()) {
    drawIcon(dl, kit.fonts().icons(14), ImVec2(x, pos.y + kit.px(1)), kit.px(14), color::kTextMuted,
             kit.icon(icon));
    x += kit.px(14 + 8);
  }
  textOnLine(dl, kit.font(Weight::Normal, 12), x, pos.y, line, color::kTextSecondary,
             detail::shownLabel(label));
  // Without a formatter the value gets two decimals. The test against 0 replaces negative zero,
  // which would print as "-0.00".
  const std::string shown = format ? format(value) : [&] {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value == 0 ? 0.0 : value);
    return std::string(buf);
  }();
  ImFont* mono = kit.font(Weight::Medium, 12, Spacing::Normal, Face::Mono);
  textOnLine(dl, mono, pos.x + width - measure(mono, shown).x, pos.y, line, color::kAccent, shown);
  ImGui::Dummy(ImVec2(width, line + kit.px(8)));

  // Track: 8 px high; the thumb (16 px) overhangs it, so the item is the thumb's height.
  const ImGuiID id = ImGui::GetID("##track");
  const detail::Item item = detail::addItem(id, ImVec2(width, kit.px(16)));
  kit.focusable(id);
  if (item.hovered || item.held) kit.setCursor(Cursor::Hand);
  std::optional<double> changed;
  const ImRect& r = item.rect;
  // The pointer's position sets the value directly, so a press anywhere on the track jumps there.
  // On a track 200 px wide from 0 to 10 in steps of 1, a pointer 50 px in gives t = 0.25, then
  // 2.5, which rounds to 3. The width test avoids a division by zero.
  if (item.held && r.GetWidth() > 0) {
    const double t = std::clamp((ImGui::GetIO().MousePos.x - r.Min.x) / r.GetWidth(), 0.0f, 1.0f);
    const double v = snapToStep(min + t * (max - min), min, max, step);
    if (v != value) changed = v;
  }
  if (kit.focused(id)) {
    // A slider without a step moves by a hundredth of its range per key press: 0.5 for a range of
    // 0 to 50.
    const double s = step > 0 ? step : (max - min) / 100;
    if (keyPressed(ImGuiKey_RightArrow) || keyPressed(ImGuiKey_UpArrow))
      changed = snapToStep(value + s, min, max, step);
    if (keyPressed(ImGuiKey_LeftArrow) || keyPressed(ImGuiKey_DownArrow))
      changed = snapToStep(value - s, min, max, step);
    // At an end of the range a key press clamps back to the same value, and that is not reported
    // as a change.
    if (changed && *changed == value) changed.reset();
  }
  if (item.visible) {
    const float trackTop = r.Min.y + kit.px(4), trackBottom = trackTop + kit.px(8);
    dl->AddRectFilled(ImVec2(r.Min.x, trackTop), ImVec2(r.Max.x, trackBottom),
                      color::kSurfaceElevated, kit.px(4));
    // Uses this frame's change at once, so the thumb does not trail the pointer by a frame.
    const double shownValue = changed.value_or(value);
    const float t =
        max > min ? static_cast<float>(std::clamp((shownValue - min) / (max - min), 0.0, 1.0)) : 0;
    const float end = r.Min.x + r.GetWidth() * t;
    // A fill narrower than one pixel is left out.
    if (end - r.Min.x >= 1)
      linearGradientRect(dl, ImVec2(r.Min.x, trackTop), ImVec2(end, trackBottom), kit.px(4), 90,
                         color::kAccent, color::kAccentHover);
    const ImVec2 c(end, (trackTop + trackBottom) / 2);
    const float rad = kit.px(8);
    drawShadow(dl, ImVec2(c.x - rad, c.y - rad), ImVec2(c.x + rad, c.y + rad), rad, shadow::kLarge,
               kit.scale());
    dl->AddCircleFilled(c, rad, color::kAccent, 32);
    // A white disc of radius 6 over the accent disc of radius 8 leaves a 2 px accent rim.
    dl->AddCircleFilled(c, rad - kit.px(2), color::kWhite, 32);
    if (kit.showsFocusRing(id))
      focusOutline(dl, ImVec2(c.x - rad, c.y - rad), ImVec2(c.x + rad, c.y + rad), rad,
                   kit.scale());
  }
  ImGui::PopID();
  return changed;
}

// Reads an integer from the start of the text and ignores what follows it: "  -12ab" gives -12,
// while "abc", "-" and an empty text give 0. It never fails, so a half-typed field always has a
// value.
std::int64_t parseLeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
    ++i;
  bool negative = false;
  // Takes one sign at most; in "+-5" the minus then stands where a digit should, and the result is
  // 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  bool any = false;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    const int digit = text[i] - '0';
    // Saturates instead of overflowing: the test asks beforehand whether value * 10 + digit would
    // pass the maximum. Once there, the value stays at the maximum through any further digits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  if (!any) return 0;
  // A saturated negative number becomes the 64-bit minimum, so "-9223372036854775808" comes out
  // exactly although its digits do not fit as a positive value.
  return negative ? (value == kMax ? std::numeric_limits<std::int64_t>::min() : -value) : value;
}

// Returns the parsed number on each frame in which the text was edited, not just when editing
// ends, so the caller sees intermediate values: typing 120 reports 1, 12 and 120.
std::optional<std::int64_t> numberField(std::string_view label, std::int64_t value) {
  Kit& kit = Kit::current();
  ImGui::PushID(label.data(), label.data() + label.size());
  fieldLabel(kit, label);
  const float width = kit.availableWidth();
  const ImGuiID id = ImGui::GetID("##box");
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect box(pos, ImVec2(pos.x + width, pos.y + kit.px(32)));
  ImDrawList* dl = detail::drawList();

  // While the box is being edited it shows the user's text; otherwise the value it is given.
  static thread_local std::unordered_map<ImGuiID, std::string> buffers;
  std::string& text = buffers[id];
  const ImGuiID inputId = ImGui::GetID("##input");
  // Refreshes the text from `value` unless the input is active. During an edit, an emptied field
  // or a lone "-" therefore stays as typed although the caller has been given 0.
  if (ImGui::GetActiveID() != inputId) text = std::to_string(value);

  // ImGui's input draws no frame here: the box is drawn under it once its state is known.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(color::kTextPrimary));
  // The vertical padding centres the text and brings ImGui's frame to the box's height: a font 12
  // px high in 32 px leaves 10 px above and below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(kit.px(8), (kit.px(32) - kit.font(Weight::Normal, 12)->FontSize) / 2));
  ImGui::PushFont(kit.font(Weight::Normal, 12));
  ImDrawListSplitter splitter;
  // Channel 1 takes the input's text now, and channel 0 the box later. Merging puts channel 0
  // first and so underneath, although the box needs the focus state known only after the input has
  // run.
  splitter.Split(dl, 2);
  splitter.SetCurrentChannel(dl, 1);
  ImGui::SetNextItemWidth(width);
  // Keyboard focus from the kit (Tab) starts editing.
  if (kit.focused(id) && ImGui::GetActiveID() != inputId) ImGui::SetKeyboardFocusHere();
  const bool edited = ImGui::InputText("##input", &text);
  kit.focusable(id);  // a click on the input takes the focus
  const Kit::Preview* preview = kit.takePreview(id);
  // Sampled before ClearActiveID, so on the frame where the focus leaves, the box still looks
  // active and the buffer is kept. The next frame finds the input inactive and drops the buffer.
  const bool active = ImGui::GetActiveID() == inputId;
  // The kit moved the focus on (Tab): the edit ends.
  if (active && !kit.focused(id)) ImGui::ClearActiveID();
  std::optional<std::int64_t> result;
  // Must come before the erase below, because `text` refers to the entry in the map.
  if (edited) result = parseLeadingInteger(text);
  if (!active) buffers.erase(id);
  splitter.SetCurrentChannel(dl, 0);
  fieldBox(kit, dl, box, kit.focused(id) || active || (preview && preview->focused));
  splitter.Merge(dl);
  ImGui::PopFont();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  ImGui::PopID();
  return result;
}

namespace {

// How a drop-down's closed box looks: the form field's (32 high, radius 6, normal text) or the
// compact one of the panels' setting rows (radius 8, medium text, an accent ring when focused).
enum class BoxLook { Field, Compact };

// Runs a whole drop-down: the closed box with its keys, then the open list. It returns the chosen
// option's value on the frame of the choice. `size` is in scaled pixels, and `id` must be unique,
// since the pop-up, the highlight and the search text all hang on it.
std::optional<std::string> dropDown(ImGuiID id, ImVec2 size, BoxLook look, std::string_view value,
                                    std::span<const SelectOption> options) {
  Kit& kit = Kit::current();
  const float width = size.x;
  const detail::Item item = detail::addItem(id, size);
  kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  const char* popup = "##options";
  // options.size() stands for "the value matches no option", and the checks against it below rely
  // on that. When several options have the same value, the last one counts.
  std::size_t index = options.size();
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].value == value) index = i;
  // The open list's keyboard highlight, kept by ImGui beside the window's other state.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // The storage is fetched while the parent window is current. Fetching it inside BeginPopup would
  // give the pop-up's own storage, and the highlight set on opening would not be found there.
  const ImGuiID highlightKey = subId(id, "highlight");
  std::optional<std::string> chosen;
  const double now = kit.nowMs();
  bool justOpened = false;
  if (kit.focused(id)) kit.takeLetters(id);
  // Every drop-down uses the same pop-up name, so this scope is what tells their lists apart.
  ImGui::PushID(static_cast<int>(id));
  // Read before OpenPopup, so that the opening frame and the frames after it can be told apart.
  const bool wasOpen = ImGui::IsPopupOpen(popup);
  if (!wasOpen && (item.pressed || kit.activatedByKey(id) || item.open)) {
    ImGui::OpenPopup(popup);
    justOpened = true;
    // Opened from the keyboard, the current option is under the keyboard at once.
    storage->SetInt(highlightKey, kit.activatedByKey(id) ? static_cast<int>(index) : -1);
    typedTexts().erase(id);
  } else if (kit.focused(id) && !wasOpen) {
    // Closed and focused: the keys choose at once, as a closed drop-down does on the desktop.
    std::optional<std::size_t> next = steppedOption(index, options.size());
    // Typed text takes precedence over an arrow key. A search without a match leaves `next` empty,
    // and the value stays as it is.
    if (auto typed = typedThisFrame(id, now))
      next = typeAheadMatch(options, *typed, index < options.size() ? index : 0);
    // The closed box does not report the current option again. The open list does when its
    // selected row is clicked, so a caller can receive the value it already has.
    if (next && *next != index) chosen = std::string(options[*next].value);
  }
  // Asked again, because the branch above may just have opened the list.
  const bool open = ImGui::IsPopupOpen(popup);
  ImDrawList* dl = detail::drawList();
  std::string_view current = value;
  // A value that matches no option is shown as it stands.
  if (index < options.size()) current = options[index].label;
  if (item.visible) {
    const ImRect& r = item.rect;
    const bool focused = kit.focused(id) || open;
    ImFont* font = kit.font(look == BoxLook::Field ? Weight::Normal : Weight::Medium, 12);
    if (look == BoxLook::Field) {
      fieldBox(kit, dl, r, focused);
    } else {
      const float rounding = kit.px(radius::k8);
      const ImU32 border = kit.motion().tweenColor(subId(id, "border"),
                                                   focused        ? color::kAccent
                                                   : item.hovered ? color::kBorderHover
                                                                  : color::kBorder,
                                                   now, duration::kTransitionMs);
      fillRect(dl, r.Min, r.Max, color::kBackground, rounding);
      strokeRect(dl, r.Min, r.Max, border, rounding, kit.px(1));
      if (focused)
        strokeRect(dl, ImVec2(r.Min.x - kit.px(2), r.Min.y - kit.px(2)),
                   ImVec2(r.Max.x + kit.px(2), r.Max.y + kit.px(2)),
                   withAlpha(color::kAccent, 0.3f), rounding + kit.px(2), kit.px(2));
    }
    const float line = kit.px(16), top = std::round((r.Min.y + r.Max.y - line) / 2);
    const float inset = kit.px(look == BoxLook::Field ? 8 : 10);
    // Keeps a long label out of the 28 px at the right; the arrow takes 14 of them, 8 px from the
    // edge.
    dl->PushClipRect(r.Min, ImVec2(r.Max.x - kit.px(28), r.Max.y), true);
    textOnLine(dl, font, r.Min.x + inset, top, line, color::kTextPrimary, current);
    dl->PopClipRect();
    drawIcon(dl, kit.fonts().icons(14), ImVec2(r.Max.x - kit.px(8 + 14), top + kit.px(1)),
             kit.px(14), color::kTextMuted, kit.icon("chevron-down"));
  }

  // A previewed pop-up is shown as it is once its pop-in has run.
  const double age =
      item.open ? duration::kPopInMs
                : kit.motion().age(subId(id, open ? "open" : "closed"), now, duration::kPopInMs);
  ImGui::SetNextWindowPos(ImVec2(item.rect.Min.x, item.rect.Max.y + kit.px(4)));
  // A height of 0 lets ImGui fit the list to its rows, while the width stays that of the box.
  ImGui::SetNextWindowSize(ImVec2(width, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kit.px(ImVec2(4, 4)));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, kit.px(radius::k8));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, kit.px(1));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, anim::popIn(age).opacity);
  // EndPopup belongs inside this branch, since ImGui wants it only when BeginPopup returned true.
  // The style variables and the ID are popped outside it, on open and closed frames alike.
  if (ImGui::BeginPopup(popup, ImGuiWindowFlags_NoMove)) {
    ImDrawList* pdl = ImGui::GetWindowDrawList();
    const ImVec2 wmin = ImGui::GetWindowPos();
    const ImVec2 wmax(wmin.x + ImGui::GetWindowWidth(), wmin.y + ImGui::GetWindowHeight());
    // The pop-up's shadow lies outside its window: on the list behind the pop-ups.
    drawShadow(ImGui::GetBackgroundDrawList(), wmin, wmax, kit.px(radius::k8), shadow::kPopup,
               kit.scale(), anim::popIn(age).opacity);
    // Keys move the highlight; the pointer moves it too when it moves over a row.
    std::size_t lit = static_cast<std::size_t>(storage->GetInt(highlightKey, -1));
    // The stored -1 becomes a huge number as size_t and so fails the range test. Stepping then
    // starts from the current option: with five options and the third one (2) current, the first
    // Down lights 3.
    const std::size_t from = lit < options.size() ? lit : (index < options.size() ? index : 0);
    if (auto next = steppedOption(from, options.size())) lit = *next;
    // Unlike the closed box, a search without a match leaves the highlight where it was.
    if (auto typed = typedThisFrame(id, now))
      if (auto match = typeAheadMatch(options, *typed, from)) lit = *match;
    // The Enter or Space that opened the list is still pressed in this frame; without `justOpened`
    // it would choose an option at once.
    const bool chooseLit =
        !justOpened && (keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_Space));
    const ImGuiIO& io = ImGui::GetIO();
    // A resting pointer must not pull the highlight back to its row while the user moves it with
    // the keys.
    const bool pointerMoved = io.MouseDelta.x != 0 || io.MouseDelta.y != 0;
    for (std::size_t i = 0; i < options.size(); ++i) {
      const SelectOption& o = options[i];
      // The row's ID comes from the option's value, so values must differ within one list; labels
      // may repeat.
      const ImGuiID oid = ImGui::GetID(o.value.data(), o.value.data() + o.value.size());
      const detail::Item row =
          detail::addItem(oid, ImVec2(ImGui::GetContentRegionAvail().x, kit.px(28)));
      if (row.hovered) kit.setCursor(Cursor::Hand);
      if (row.hovered && pointerMoved) lit = i;
      const bool selected = o.value == value;
      const bool hot = row.hovered || lit == i;
      if (hot || selected)
        fillRect(pdl, row.rect.Min, row.rect.Max, hot ? color::kSurfaceHover : color::kAccentSubtle,
                 kit.px(radius::k6));
      textOnLine(pdl, kit.font(Weight::Normal, 12), row.rect.Min.x + kit.px(8),
                 row.rect.Min.y + kit.px(6), kit.px(16),
                 selected ? color::kTextPrimary : color::kTextSecondary, o.label);
      if (selected)
        drawCheck(pdl, ImVec2(row.rect.Max.x - kit.px(8 + 12), row.rect.Min.y + kit.px(8)),
                  kit.px(12), color::kAccent, kit.scale());
      // Closing takes effect through ImGui while the loop runs on, so the remaining rows are still
      // drawn in this frame.
      if (row.pressed || (chooseLit && lit == i)) {
        chosen = std::string(o.value);
        ImGui::CloseCurrentPopup();
      }
    }
    // Saved for the next frame, with -1 for "no row lit".
    storage->SetInt(highlightKey, lit < options.size() ? static_cast<int>(lit) : -1);
    if (keyPressed(ImGuiKey_Escape)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  // The count must match the five PushStyleVar calls above.
  ImGui::PopStyleVar(5);
  ImGui::PopID();
  return chosen;
}

}  // namespace

// The label's ID is pushed before "##box" is hashed, so fields with different labels get separate
// drop-downs.
std::optional<std::string> selectField(std::string_view label, std::string_view value,
                                       std::span<const SelectOption> options) {
  Kit& kit = Kit::current();
  ImGui::PushID(label.data(), label.data() + label.size());
  fieldLabel(kit, label);
  const float width = kit.availableWidth();
  std::optional<std::string> chosen =
      dropDown(ImGui::GetID("##box"), ImVec2(width, kit.px(32)), BoxLook::Field, value, options);
  ImGui::PopID();
  return chosen;
}

// The caption-less form, 28 px high. `width` is in logical pixels here and is scaled before
// dropDown sees it.
std::optional<std::string> selectBox(std::string_view id, std::string_view value,
                                     std::span<const SelectOption> options, float width) {
  Kit& kit = Kit::current();
  return dropDown(ImGui::GetID(id.data(), id.data() + id.size()), kit.px(ImVec2(width, 28)),
                  BoxLook::Compact, value, options);
}

// Returns the new state when the user flips the box, and nothing otherwise. The caller stores it;
// until then the box keeps showing `checked`.
std::optional<bool> checkboxField(std::string_view label, bool checked) {
  Kit& kit = Kit::current();
  const std::string_view shown = detail::shownLabel(label);
  ImFont* font = kit.font(Weight::Normal, 12);
  const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
  // The label is part of the item, so clicking it flips the box as well. measure() is already
  // scaled, which is why kit.px wraps the constants alone.
  const float width = kit.px(16 + 8) + measure(font, shown).x;
  const detail::Item item = detail::addItem(id, ImVec2(width, kit.px(16)));
  kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  std::optional<bool> result;
  if (item.pressed || kit.activatedByKey(id)) result = !checked;
  if (!item.visible) return result;
  ImDrawList* dl = detail::drawList();
  const ImVec2 bmin = item.rect.Min, bmax(bmin.x + kit.px(16), bmin.y + kit.px(16));
  const float r = kit.px(radius::k4);
  if (checked) {
    fillRect(dl, bmin, bmax, color::kAccent, r);
    drawCheck(dl, ImVec2(bmin.x + kit.px(2), bmin.y + kit.px(2)), kit.px(12), color::kWhite,
              kit.scale());
  } else {
    fillRect(dl, bmin, bmax, color::kBackground, r);
    const ImU32 border = kit.motion().tweenColor(subId(id, "border"),
                                                 item.hovered ? color::kTextMuted : color::kBorder,
                                                 kit.nowMs(), duration::kTransitionMs);
    strokeRect(dl, bmin, bmax, border, r, kit.px(1));
  }
  textOnLine(dl, font, bmin.x + kit.px(16 + 8), item.rect.Min.y, kit.px(16), color::kTextSecondary,
             shown);
  // The ring surrounds the square alone, not the label.
  if (kit.showsFocusRing(id)) focusOutline(dl, bmin, bmax, r, kit.scale());
  return result;
}

void keyCap(std::string_view text) {
  Kit& kit = Kit::current();
  ImFont* font = kit.font(Weight::Medium, 11, Spacing::Normal, Face::Mono);
  // At least as wide as it is high, so short keys come out square. At scale 1, text 7 px wide
  // needs 19 and gets 20, while 15 px gives 15 + 12 = 27.
  const float width = std::max(kit.px(20), measure(font, text).x + kit.px(2 * 6));
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // 20 high including the 1 px shadow line under the border.
  const ImVec2 min = pos, max(pos.x + width, pos.y + kit.px(20));
  ImDrawList* dl = detail::drawList();
  const float r = kit.px(radius::k4);
  // The same shape in the border colour, 1 px lower; the face painted over it leaves a thin edge
  // showing at the bottom.
  fillRect(dl, ImVec2(min.x, min.y + kit.px(1)), ImVec2(max.x, max.y + kit.px(1)), color::kBorder,
           r);
  fillRect(dl, min, max, color::kSurface, r);
  strokeRect(dl, min, max, color::kBorder, r, kit.px(1));
  textOnLine(dl, font, std::round(min.x + (width - measure(font, text).x) / 2), min.y, kit.px(20),
             color::kTextMuted, text);
  // Reserves 21 px in height, so that the edge under the cap is not overlapped by what follows.
  ImGui::Dummy(ImVec2(width, kit.px(20 + 1)));
}

}  // namespace ombrix::ui::kit
