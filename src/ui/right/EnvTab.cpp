/*
 * Draws the environment settings as a column of sections and sends each edit to the store as an
 * action. A frame works from one copy of the environment, taken at the start of the draw and
 * handed to the sections, so an edit normally shows in the next frame. Rows draw their box first
 * and then place a control over it by moving the ImGui cursor, which they put back below the box.
 * The colour functions convert between the store's hex text and the HSV values the picker edits;
 * the picker alone keeps state between frames, because hex text cannot hold the hue of a grey.
 */
#include "ui/right/EnvTab.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/HexColor.h"
#include "ui/kit/Widgets.h"

namespace ombrix::ui::right {

using namespace ombrix::ui::kit;

// The id is what goes to the store's setPreset and what is compared with the environment's preset,
// so it must match the store's names. The grid in presetCards reserves exactly two rows of two; a
// fifth card would need more height there.
const std::array<PresetCard, 4> kPresetCards = {{
    {"dark", "Dark", "moon", "Dark workspace", 0x1d293d, 0x0f172b},
    {"studio", "Studio", "sun-dim", "Neutral lighting", 0x71717b, 0x3f3f46},
    {"outdoor", "Outdoor", "cloud", "Natural sky", 0x00bcff, 0x2b7fff},
    {"custom", "Custom", "palette", "Your colors", 0x8e51ff, 0xe12afb},
}};

// Expects channels from 0 to 1, as the largest becomes the value unchanged. A grey has no spread
// between channels and keeps hue 0; black also gets saturation 0 instead of a division by zero.
Hsv hsvFromRgb(double r, double g, double b) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv out;
  out.v = mx;
  out.s = mx > 0 ? d / mx : 0;
  if (d > 0) {
    // The +6 keeps the remainder from going negative between red and magenta: (1, 0, 0.5) gives
    // -0.5 + 6 = 5.5, so hue 330. On a tie the first match wins with the same result: yellow gives
    // 7, wrapped to 1, so 60.
    if (mx == r)
      out.h = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (mx == g)
      out.h = 60 * ((b - r) / d + 2);
    else
      out.h = 60 * ((r - g) / d + 4);
  }
  return out;
}

// Out-of-range input is clamped, and hue 360 wraps to 0. For example {210, 0.5, 0.8} lands in
// sector 3 with c = 0.4, x = 0.2 and m = 0.4, so the channels are 0.4, 0.6, 0.8 and the text is
// "#6699cc".
std::string hexFromHsv(const Hsv& hsv) {
  const double h = std::fmod(std::clamp(hsv.h, 0.0, 360.0), 360.0) / 60;
  const double s = std::clamp(hsv.s, 0.0, 1.0), v = std::clamp(hsv.v, 0.0, 1.0);
  // c is the spread between the strongest and weakest channel, x the middle channel's share of it,
  // and m the amount added to all three to reach the value.
  const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  // The clamp absorbs rounding error, so a channel stays within 0 to 255 and prints as two digits;
  // the text and its terminator then fill the 8 bytes exactly.
  auto byte = [&](double channel) {
    return static_cast<unsigned>(std::lround(std::clamp(channel + m, 0.0, 1.0) * 255));
  };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(r), byte(g), byte(b));
  return text;
}

std::optional<Hsv> hsvFromHex(std::string_view text) {
  std::string withHash = text.starts_with('#') ? std::string(text) : "#" + std::string(text);
  // Only six characters after the hash are accepted, so a short form such as "#fff" or a
  // half-typed colour is turned away before parsing.
  if (withHash.size() != 7) return std::nullopt;
  const auto c = readHexColor(withHash);
  if (!c) return std::nullopt;
  return hsvFromRgb(c->red(), c->green(), c->blue());
}

namespace {

constexpr double kRevealMs = 200;
constexpr double kBarSlideMs = 300;
// The tone-mapping drop-down in its row (logical pixels).
constexpr float kModeBoxWidth = 112;

ImVec2 add(ImVec2 a, ImVec2 b) {
  return {a.x + b.x, a.y + b.y};
}

// Hover 102 %, pressed 98 %, eased.
float pressScale(Kit& kit, ImGuiID id, bool hovered, bool held) {
  // Held wins over hovered, so a pressed control shrinks although the pointer is still on it.
  const float target = held ? 0.98f : hovered ? 1.02f : 1.0f;
  // The derived id keeps this tween apart from others on the same control, such as a card's
  // "border" tween.
  return kit.motion().tween(subId(id, "scale"), target, kit.nowMs(), duration::kTransitionMs);
}

void centredText(ImDrawList* dl, ImFont* font, float centreX, float top, float line, ImU32 color,
                 std::string_view text) {
  textOnLine(dl, font, centreX - measure(font, text).x / 2, top, line, color, text);
}

// A row of the background and tone-mapping groups: the surface box with the icon and label at
// its left. Returns the box; the caller puts its control at the right.
ImRect settingRow(std::string_view icon, std::string_view label, float contentHeight) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // `contentHeight` is already in scaled pixels. The extra 16 leaves 8 above and below the
  // control: a switch 20 high makes a row of 36.
  const ImRect r(pos, add(pos, ImVec2(kit.availableWidth(), kit.px(16) + contentHeight)));
  fillRect(dl, r.Min, r.Max, color::kSurface, kit.px(radius::k12));
  strokeRect(dl, r.Min, r.Max, color::kBorder, kit.px(radius::k12), kit.px(1));
  const float mid = (r.Min.y + r.Max.y) / 2;
  drawIcon(dl, kit.fonts().icons(16), ImVec2(r.Min.x + kit.px(12), mid - kit.px(8)), kit.px(16),
           color::kTextMuted, kit.icon(icon));
  textOnLine(dl, kit.font(Weight::Normal, 12), r.Min.x + kit.px(12 + 16 + 8), mid - kit.px(8),
             kit.px(16), color::kTextSecondary, label);
  // Draw-list calls do not move the layout, so this item claims the box's space and leaves the
  // cursor below it for rowControl to save.
  ImGui::Dummy(r.GetSize());
  return r;
}

// Puts a control of `size` at the right end of a row, then moves the layout below the row.
template <class Draw>
void rowControl(const ImRect& row, ImVec2 size, Draw&& draw) {
  Kit& kit = Kit::current();
  // Saved before the cursor jumps back into the row; without restoring it, the next row would
  // start after the control instead of below the box.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(
      ImVec2(row.Max.x - kit.px(12) - size.x, (row.Min.y + row.Max.y) / 2 - size.y / 2));
  draw();
  ImGui::SetCursorScreenPos(after);
}

// A labelled slider inside a row box.
std::optional<double> sliderRow(std::string_view label, std::string_view icon, double value,
                                double min, double max, double step) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const ImRect r(pos, add(pos, ImVec2(width, kit.px(8 + 16 + 8 + 16 + 8))));
  fillRect(dl, r.Min, r.Max, color::kSurface, kit.px(radius::k12));
  strokeRect(dl, r.Min, r.Max, color::kBorder, kit.px(radius::k12), kit.px(1));
  ImGui::SetCursorScreenPos(add(pos, ImVec2(kit.px(12), kit.px(8))));
  // The group takes the current cursor x as its left edge, so further lines of the slider stay
  // inside the box's padding rather than returning to the window's margin.
  ImGui::BeginGroup();
  kit.pushRightInset(kit.px(12) + (ImGui::GetContentRegionAvail().x - width));
  const auto changed = labeledSlider(label, icon, value, min, max, step);
  kit.popRightInset();
  ImGui::EndGroup();
  // The box has a fixed height, so the layout continues from its bottom edge whatever the slider
  // used. The empty item makes ImGui count the box in the content size after the cursor jump.
  ImGui::SetCursorScreenPos(ImVec2(pos.x, r.Max.y));
  ImGui::Dummy(ImVec2(width, 0));
  return changed;
}

}  // namespace

void EnvTab::draw() {
  Kit& kit = Kit::current();
  // A copy, not a reference: the store may change during the draw, and the later sections must
  // still see the same values as the earlier ones. The store has to hold an environment by now.
  const Environment e = *store_.state().environment;
  ImGui::Dummy(ImVec2(0, kit.px(12)));
  ImGui::Indent(kit.px(12));
  kit.pushRightInset(kit.px(12));
  presetCards(e);
  gap(20);
  gradientDivider();
  gap(20);
  background(e);
  gap(20);
  gradientDivider();
  gap(20);
  toneMapping(e);
  gap(20);
  gradientDivider();
  gap(20);
  postProcessing(e);
  gap(20);

  // "Reset to Default".
  {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size(kit.availableWidth(), kit.px(40));
    // The button comes before its drawing because the colours below depend on its hover state.
    const bool pressed = ImGui::InvisibleButton("##reset", size);
    const ImGuiID id = ImGui::GetItemID();
    const bool hovered = ImGui::IsItemHovered(), held = ImGui::IsItemActive();
    if (hovered) kit.setCursor(Cursor::Hand);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int first = dl->VtxBuffer.Size;
    const ImVec2 max = add(pos, size);
    fillRect(dl, pos, max, hovered ? color::kSurfaceHover : color::kSurface, kit.px(radius::k12));
    strokeRect(dl, pos, max, hovered ? color::kBorderHover : color::kBorder, kit.px(radius::k12),
               kit.px(1));
    ImFont* font = kit.font(Weight::Medium, 12);
    const std::string_view label = "Reset to Default";
    // Icon 14, gap 8 and the label are centred as one piece; the label therefore starts 22 after
    // the icon's left edge.
    const float contentWidth = kit.px(14 + 8) + measure(font, label).x;
    const float x = pos.x + (size.x - contentWidth) / 2;
    drawIcon(dl, kit.fonts().icons(14), ImVec2(x, pos.y + kit.px(13)), kit.px(14),
             color::kTextSecondary, kit.icon("rotate-ccw"));
    textOnLine(dl, font, x + kit.px(22), pos.y + kit.px(12), kit.px(16), color::kTextSecondary,
               label);
    // Scales the finished vertices about the centre, so the clickable area keeps its full size
    // while the picture grows or shrinks.
    scaleVertices(dl, first, ImVec2((pos.x + max.x) / 2, (pos.y + max.y) / 2),
                  pressScale(kit, id, hovered, held));
    if (pressed) store_.setPreset("dark");
  }
  gap(12);
  kit.popRightInset();
  ImGui::Unindent(kit.px(12));
}

void EnvTab::presetCards(const Environment& e) {
  Kit& kit = Kit::current();
  sectionTitle("Environment", CaptionForm::Padded);
  gap(8);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float gapPx = kit.px(8);
  const float w = (kit.availableWidth() - gapPx) / 2;
  // From the top: padding 12, tile 40, gap 8, label 16, gap 2, description 12, padding 12, which
  // is 102 in all. The offsets used below must add up to this.
  const float h = kit.px(12 + 40 + 8 + 16 + 2 + 12 + 12);
  std::optional<ImVec2> barTarget;
  for (std::size_t i = 0; i < kPresetCards.size(); ++i) {
    const PresetCard& card = kPresetCards[i];
    // Fills row by row: card 3 goes to column 1, row 1.
    const ImVec2 min = add(origin, ImVec2(static_cast<float>(i % 2) * (w + gapPx),
                                          static_cast<float>(i / 2) * (h + gapPx)));
    const ImVec2 max = add(min, ImVec2(w, h));
    ImGui::SetCursorScreenPos(min);
    // The cards share the name "##card", so the pushed id is what tells them apart. Both ends are
    // passed because a string_view need not end in a null.
    ImGui::PushID(card.id.data(), card.id.data() + card.id.size());
    const bool pressed = ImGui::InvisibleButton("##card", ImVec2(w, h));
    const ImGuiID id = ImGui::GetItemID();
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered(), held = ImGui::IsItemActive();
    if (hovered) kit.setCursor(Cursor::Hand);
    if (pressed) store_.setPreset(std::string(card.id));
    // Compares with the frame's copy, so a card clicked just now is marked from the next frame.
    const bool active = e.preset == card.id;
    const ImU32 from = rgb(card.from), to = rgb(card.to);

    const int first = dl->VtxBuffer.Size;
    const float round = kit.px(radius::k12);
    fillRect(dl, min, max, color::kSurface, round);
    linearGradientRect(dl, min, max, round, 135, withAlpha(from, 0.2f), withAlpha(to, 0.2f));
    const ImU32 border =
        kit.motion().tweenColor(subId(id, "border"), hovered ? color::kBorderHover : color::kBorder,
                                kit.nowMs(), duration::kTransitionMs);
    if (active)
      strokeRect(dl, min, max, color::kAccent, round, kit.px(2));
    else
      strokeRect(dl, min, max, border, round, kit.px(1));
    // Icon tile, the label and the description, centred in a column.
    const float cx = (min.x + max.x) / 2;
    const ImVec2 tile(cx - kit.px(20), min.y + kit.px(12));
    linearGradientRect(dl, tile, add(tile, kit.px(ImVec2(40, 40))), round, 135, from, to);
    const ImVec2 iconPos = add(tile, kit.px(ImVec2(10, 10)));
    // A dark copy one pixel lower goes first, and the white icon then covers all but its lower
    // edge.
    drawIcon(dl, kit.fonts().icons(20), add(iconPos, kit.px(ImVec2(0, 1))), kit.px(20),
             rgb(0, 0x4d), kit.icon(card.icon));
    drawIcon(dl, kit.fonts().icons(20), iconPos, kit.px(20), color::kWhite, kit.icon(card.icon));
    const float labelTop = tile.y + kit.px(40 + 8);
    centredText(dl, kit.font(Weight::Medium, 12), cx, labelTop, kit.px(16),
                active ? color::kAccent : color::kTextPrimary, card.label);
    centredText(dl, kit.font(Weight::Normal, 9), cx, labelTop + kit.px(18), kit.px(12),
                color::kTextMuted, card.description);
    scaleVertices(dl, first, ImVec2(cx, (min.y + max.y) / 2), pressScale(kit, id, hovered, held));
    // Stays empty when the preset matches no card, and then no bar is drawn.
    if (active) barTarget = ImVec2(cx, max.y);
  }
  // The accent bar slides from the card that was active to the new one.
  if (barTarget) {
    const ImGuiID bar = ImGui::GetID("##accentBar");
    // The tween holds the offset from the grid's origin, not the screen position. Scrolling or
    // moving the panel thus carries the bar along at once instead of starting a slide.
    const float x = kit.motion().tween(subId(bar, "x"), barTarget->x - origin.x, kit.nowMs(),
                                       kBarSlideMs, curve::kEaseOutExpo);
    const float y = kit.motion().tween(subId(bar, "y"), barTarget->y - origin.y, kit.nowMs(),
                                       kBarSlideMs, curve::kEaseOutExpo);
    const ImVec2 c = add(origin, ImVec2(x, y));
    dl->AddRectFilled(ImVec2(c.x - kit.px(16), c.y - kit.px(4)), ImVec2(c.x + kit.px(16), c.y),
                      color::kAccent, kit.px(4), ImDrawFlags_RoundCornersTop);
  }
  // The last card left the cursor at its own place, so the layout is set below both rows and an
  // empty item records the grid's width.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 2 * h + gapPx));
  ImGui::Dummy(ImVec2(2 * w + gapPx, 0));
  sceneLights(e);
}

void EnvTab::sceneLights(const Environment& e) {
  // The file's own lights in place of the preset's; a model without lights has none to offer.
  Kit& kit = Kit::current();
  const auto& info = store_.state().modelInfo;
  // Without a loaded model `info` is empty; that case and a model with no lights both disable the
  // switch, and the tooltip tells them apart.
  const bool offered = info && info->lightCount > 0;
  gap(12);
  const ImRect row = settingRow("lightbulb", "Scene Lights", kit.px(20));
  rowControl(row, kit.px(ImVec2(40, 20)), [&] {
    if (toggleSwitch("##sceneLights", e.sceneLights, !offered)) store_.toggleSceneLights();
    // Must follow the switch directly, since the tooltip attaches to the last item.
    if (!offered) tooltip(info ? "The model has no lights" : "No model loaded");
  });
}

void EnvTab::background(const Environment& e) {
  Kit& kit = Kit::current();
  sectionTitle("Background", CaptionForm::Padded);
  gap(12);
  const ImRect color = settingRow("palette", "Color", kit.px(32));
  // The 96 wide area holds the text in the first 56, right-aligned, then a gap of 8 and the swatch
  // of 32.
  rowControl(color, kit.px(ImVec2(32 + 8 + 56, 32)), [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // Upper case is for display only; the store's text is left as it is. The lambda takes an
    // unsigned char because toupper is undefined for negative values.
    std::string upper = e.backgroundColor;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    ImFont* mono = kit.font(Weight::Normal, 10, Spacing::Normal, Face::Mono);
    const float textRight = pos.x + kit.px(56);
    textOnLine(dl, mono, textRight - measure(mono, upper).x, pos.y + kit.px(9), kit.px(14),
               color::kTextSecondary, upper);
    const ImVec2 swatch(pos.x + kit.px(56 + 8), pos.y);
    ImGui::SetCursorScreenPos(swatch);
    // Opening loads the picker from the store; text that cannot be read starts it at black. While
    // it stays open the picker works on its own values.
    if (ImGui::InvisibleButton("##swatch", kit.px(ImVec2(32, 32)))) {
      pickerOpen_ = true;
      picked_ = hsvFromHex(e.backgroundColor).value_or(Hsv{});
      hexText_ = e.backgroundColor;
      ImGui::OpenPopup("##colorPicker");
    }
    if (ImGui::IsItemHovered()) kit.setCursor(Cursor::Hand);
    const ImVec2 smax = add(swatch, kit.px(ImVec2(32, 32)));
    const auto c = readHexColor(e.backgroundColor);
    const ImU32 fill = c ? IM_COL32(c->r, c->g, c->b, 255) : color::kBlack;
    fillRect(dl, swatch, smax, fill, kit.px(radius::k8));
    // Inner shadow: a soft dark band along the top edge, inside the border.
    dl->AddRectFilledMultiColor(add(swatch, kit.px(ImVec2(3, 2))),
                                ImVec2(smax.x - kit.px(3), swatch.y + kit.px(8)), rgb(0, 0x40),
                                rgb(0, 0x40), rgb(0, 0), rgb(0, 0));
    strokeRect(dl, swatch, smax, color::kBorder, kit.px(radius::k8), kit.px(2));
    // Called each frame, open or not. It has to run at the same ID level as OpenPopup above, or
    // the popup's name would give a different id and never open.
    colorPicker();
  });
  gap(12);
  const ImRect transparent = settingRow("eye", "Transparent", kit.px(20));
  rowControl(transparent, kit.px(ImVec2(40, 20)), [&] {
    if (toggleSwitch("##transparent", e.backgroundTransparent))
      store_.setBackgroundTransparent(!e.backgroundTransparent);
  });
  gap(12);
  const ImRect sky = settingRow("cloud", "Show Skybox", kit.px(20));
  rowControl(sky, kit.px(ImVec2(40, 20)), [&] {
    if (toggleSwitch("##skybox", e.showSkybox)) store_.toggleSkybox();
  });
}

void EnvTab::colorPicker() {
  Kit& kit = Kit::current();
  // EndPopup may be called only when BeginPopup returned true, hence the early return.
  if (!ImGui::BeginPopup("##colorPicker")) {
    pickerOpen_ = false;
    return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float side = kit.px(168);
  std::optional<Hsv> changed;

  // Saturation (left to right) and value (top to bottom) of the current hue.
  const ImVec2 sq = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##sv", ImVec2(side, side));
  // Active, not hovered: a drag goes on after the pointer leaves the square, and the clamps then
  // hold the colour at the nearest edge.
  if (ImGui::IsItemActive()) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    Hsv next = picked_;
    next.s = std::clamp((m.x - sq.x) / side, 0.0f, 1.0f);
    next.v = 1 - std::clamp((m.y - sq.y) / side, 0.0f, 1.0f);
    changed = next;
  }
  const ImVec2 sqMax = add(sq, ImVec2(side, side));
  // hexFromHsv gives well-formed "#rrggbb" text for any hue in range, which the unchecked
  // dereference relies on.
  const auto hue = readHexColor(hexFromHsv({picked_.h, 1, 1}));
  const ImU32 pure = IM_COL32(hue->r, hue->g, hue->b, 255);
  // Two layers make the square: white to the pure hue across, then clear to black downwards. The
  // corner colours go clockwise from the top left.
  dl->AddRectFilledMultiColor(sq, sqMax, color::kWhite, pure, pure, color::kWhite);
  dl->AddRectFilledMultiColor(sq, sqMax, rgb(0, 0), rgb(0, 0), color::kBlack, color::kBlack);
  // Value runs upwards while screen y runs down, so it is inverted: saturation 0.25 at value 1 on
  // a side of 168 puts the knob at (42, 0).
  const ImVec2 knob(sq.x + static_cast<float>(picked_.s) * side,
                    sq.y + static_cast<float>(1 - picked_.v) * side);
  dl->AddCircle(knob, kit.px(6), color::kWhite, 16, kit.px(2));
  dl->AddCircle(knob, kit.px(7), rgb(0, 0x80), 16, kit.px(1));

  // The hue strip.
  ImGui::Dummy(ImVec2(0, kit.px(8)));
  const ImVec2 strip = ImGui::GetCursorScreenPos();
  const float stripHeight = kit.px(12);
  ImGui::InvisibleButton("##hue", ImVec2(side, stripHeight));
  if (ImGui::IsItemActive()) {
    Hsv next = changed.value_or(picked_);
    // The cap keeps the hue under a full turn: the right end gives 359.964, not 360, which would
    // be the same red as 0.
    next.h = std::clamp((ImGui::GetIO().MousePos.x - strip.x) / side, 0.0f, 0.9999f) * 360;
    changed = next;
  }
  // Between neighbouring multiples of 60 degrees only one channel changes, and linearly, so six
  // two-colour pieces show the full range. The remainder turns the last piece's end from 360 back
  // to red at 0.
  for (int i = 0; i < 6; ++i) {
    const auto a = readHexColor(hexFromHsv({i * 60.0, 1, 1}));
    const auto b = readHexColor(hexFromHsv({std::fmod((i + 1) * 60.0, 360.0), 1, 1}));
    const ImU32 ca = IM_COL32(a->r, a->g, a->b, 255), cb = IM_COL32(b->r, b->g, b->b, 255);
    dl->AddRectFilledMultiColor(
        ImVec2(strip.x + side * static_cast<float>(i) / 6, strip.y),
        ImVec2(strip.x + side * static_cast<float>(i + 1) / 6, strip.y + stripHeight), ca, cb, cb,
        ca);
  }
  const float hx = strip.x + static_cast<float>(picked_.h / 360) * side;
  dl->AddRect(ImVec2(hx - kit.px(2), strip.y - kit.px(2)),
              ImVec2(hx + kit.px(2), strip.y + stripHeight + kit.px(2)), color::kWhite, kit.px(2),
              0, kit.px(2));

  // The hex field: a whole colour text applies as it is typed.
  ImGui::Dummy(ImVec2(0, kit.px(8)));
  ImGui::SetNextItemWidth(side);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s", hexText_.c_str());
  // The typed text is kept as it stands, so an unfinished "#12" remains in the field without
  // changing the colour. Once it reads as a colour, the store gets the normalised text while the
  // field keeps the user's spelling.
  if (ImGui::InputText("##hex", buffer, sizeof buffer)) {
    hexText_ = buffer;
    if (auto typed = hsvFromHex(hexText_)) {
      picked_ = *typed;
      store_.setBackgroundColor(hexFromHsv(picked_));
    }
  }
  if (changed) {
    // Keeps the HSV from the drag instead of reading it back from the hex text; at saturation 0
    // that text is a grey, and the hue strip would jump to 0.
    picked_ = *changed;
    hexText_ = hexFromHsv(picked_);
    // Every change reaches the scene at once.
    if (hexText_ != store_.state().environment->backgroundColor)
      store_.setBackgroundColor(hexText_);
  }
  ImGui::EndPopup();
}

void EnvTab::toneMapping(const Environment& e) {
  Kit& kit = Kit::current();
  sectionTitle("Tone Mapping", CaptionForm::Padded);
  gap(12);
  // The slider returns a value only on a change, so an untouched one sends nothing to the store.
  if (auto v = sliderRow("Exposure", "sun", e.exposure, 0, 3, 0.05)) store_.setExposure(*v);
  gap(12);
  if (auto v = sliderRow("Contrast", "contrast", e.contrast, 0, 2, 0.05)) store_.setContrast(*v);
  gap(12);
  static constexpr SelectOption kModes[] = {
      {"none", "None"}, {"aces", "ACES"}, {"filmic", "Filmic"}, {"reinhard", "Reinhard"}};
  const ImRect mode = settingRow("aperture", "Mode", kit.px(28));
  // The width constant is in logical pixels: it is scaled here for placing the box but passed
  // unscaled to selectBox.
  rowControl(mode, kit.px(ImVec2(kModeBoxWidth, 28)), [&] {
    if (auto chosen = selectBox("##toneMapping", e.toneMapping, std::span(kModes), kModeBoxWidth))
      store_.setToneMapping(*chosen);
  });
}

void EnvTab::postProcessing(const Environment& e) {
  Kit& kit = Kit::current();
  sectionTitle("Post Processing", CaptionForm::Padded);
  gap(12);
  struct Box {
    const char* id;
    std::string_view icon, title, sliderLabel, sliderIcon;
    bool on;
    double value;
  };
  // The order matters: index 0 is taken as bloom and the other as vignette when actions are sent
  // below.
  const Box boxes[] = {
      {"bloom", "sparkles", "Bloom", "Intensity", "sparkles", e.bloomEnabled, e.bloomIntensity},
      {"vignette", "circle", "Vignette", "Weight", "circle", e.vignetteEnabled, e.vignetteWeight},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    const Box& b = boxes[i];
    if (i > 0) gap(12);
    ImGui::PushID(b.id);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = kit.availableWidth();
    // The box's height is known only after the slider, yet it must lie behind the content. The
    // content therefore goes to channel 1, the box is drawn last into channel 0, and the merge
    // puts channel 0 underneath.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    // The title line.
    const float lineTop = pos.y + kit.px(12);
    drawIcon(dl, kit.fonts().icons(16), ImVec2(pos.x + kit.px(12), lineTop + kit.px(2)), kit.px(16),
             color::kTextMuted, kit.icon(b.icon));
    textOnLine(dl, kit.font(Weight::Medium, 12), pos.x + kit.px(12 + 16 + 8), lineTop, kit.px(20),
               color::kTextSecondary, b.title);
    ImGui::SetCursorScreenPos(ImVec2(pos.x + width - kit.px(12 + 40), lineTop));
    // The click is kept and acted on only after the box is finished and the ID popped.
    const bool flip = toggleSwitch("##on", b.on);
    float bottom = lineTop + kit.px(20);
    // The slider grows in from no height while it is shown; it goes at once when switched off.
    if (b.on) {
      const ImGuiID reveal = ImGui::GetID("##reveal");
      const double age = kit.motion().age(reveal, kit.nowMs());
      const float t = static_cast<float>(curve::kEaseOut(std::min(age / kRevealMs, 1.0)));
      const float full = kit.px(12 + 16 + 8 + 16);
      // The full height is 52: gap 12, label 16, gap 8, track 16. At t = 0.5 the box makes room
      // for 26 and the clip rectangle hides the rest.
      const float shownHeight = full * t;
      // Channels split only commands and indices; the vertex buffer is shared, so this range also
      // holds for fadeVertices.
      const int first = dl->VtxBuffer.Size;
      ImGui::PushClipRect(ImVec2(pos.x, bottom), ImVec2(pos.x + width, bottom + shownHeight), true);
      ImGui::SetCursorScreenPos(ImVec2(pos.x + kit.px(12), bottom + kit.px(12)));
      ImGui::BeginGroup();
      kit.pushRightInset(kit.px(12) + (ImGui::GetContentRegionAvail().x - (width - kit.px(12))));
      const auto v = labeledSlider(b.sliderLabel, b.sliderIcon, b.value, 0, 2, 0.1);
      kit.popRightInset();
      ImGui::EndGroup();
      ImGui::PopClipRect();
      fadeVertices(dl, first, t);
      if (v) {
        if (i == 0)
          store_.setBloomIntensity(*v);
        else
          store_.setVignetteWeight(*v);
      }
      bottom += shownHeight;
    }
    // Switched off, the box is 12 + 20 + 12 = 44 high; fully open it is 96.
    const ImVec2 max(pos.x + width, bottom + kit.px(12));
    dl->ChannelsSetCurrent(0);
    fillRect(dl, pos, max, color::kSurface, kit.px(radius::k12));
    strokeRect(dl, pos, max, color::kBorder, kit.px(radius::k12), kit.px(1));
    dl->ChannelsMerge();
    // The slider is laid out at full height even while partly revealed, so the cursor is set from
    // the box's current bottom, and the next box follows the growth.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, max.y));
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::PopID();
    if (flip) {
      if (i == 0)
        store_.toggleBloom();
      else
        store_.toggleVignette();
    }
  }
}

}  // namespace ombrix::ui::right
