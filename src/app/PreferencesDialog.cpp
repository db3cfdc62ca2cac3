/*
 * Draws the preferences dialog anew each frame as a bare ImGui window, painting its own shadow,
 * card and border before the widgets go on top. A choice in one of the two select fields goes to
 * the store at once. Resetting takes two steps, with confirming_ holding which one is shown, and
 * the caller's afterReset runs once the store was reset. The card's height is measured at the end
 * of one frame and used by the next, so a change of content takes one more frame to show in the
 * card's size.
 */
#include "app/PreferencesDialog.h"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <string>

#include "ui/kit/Widgets.h"

namespace ombrix::app {
namespace {

using namespace ui::kit;

// The first text of an option is plain digits: draw() hands selectField the stored number through
// std::to_string and reads the chosen text back with number().
constexpr SelectOption kScales[] = {
    {"100", "100 %"}, {"125", "125 %"}, {"150", "150 %"}, {"200", "200 %"}};
constexpr SelectOption kSamples[] = {
    {"0", "Off"}, {"2", "2 samples"}, {"4", "4 samples"}, {"8", "8 samples"}};

// Takes the whole text or nothing: "125" gives 125, while "125 %", an empty text or a number too
// large for int gives nullopt, because from_chars must succeed and stop exactly at the end.
std::optional<int> number(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Muted 12 px text wrapped to the dialog's width.
void note(Kit& kit, const char* text) {
  ImGui::PushFont(kit.font(Weight::Normal, 12));
  ImGui::PushStyleColor(ImGuiCol_Text, color::kTextMuted);
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace

void PreferencesDialog::draw(const std::function<void()>& afterReset) {
  if (!open_) return;
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  // A card on the pop-up shadow, centred: the window is the card with room for its shadow.
  const float margin = kit.px(48), width = kit.px(kWidth);
  // Until a height was measured, 320 logical pixels stand in for it. The margin counts on both
  // sides: at scale 1 a card 360 wide needs a window 456 wide.
  const ImVec2 card(width, bodyHeight_ > 0 ? bodyHeight_ : kit.px(320));
  const ImVec2 size(card.x + 2 * margin, card.y + 2 * margin);
  ImGui::SetNextWindowPos(ImVec2(std::round((io.DisplaySize.x - size.x) / 2),
                                 std::round((io.DisplaySize.y - size.y) / 2)));
  ImGui::SetNextWindowSize(size);
  // Without padding the card's place follows from margin alone. Begin has taken the value when it
  // returns, so it is popped right after.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##preferences", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoNav);
  ImGui::PopStyleVar();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min(ImGui::GetWindowPos().x + margin, ImGui::GetWindowPos().y + margin);
  const ImVec2 max(min.x + card.x, min.y + card.y);
  const float radius = kit.px(radius::k12);
  drawShadow(dl, min, max, radius, shadow::kLarge, kit.scale());
  fillRect(dl, min, max, color::kSurface, radius);
  strokeRect(dl, min, max, color::kBorder, radius, kit.px(1));

  ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + kit.px(4)));
  ImGui::BeginGroup();
  // This works out to the right-hand margin, so the header ends at the card's edge and not at the
  // window's.
  kit.pushRightInset(size.x - card.x - margin);
  if (panelHeader("Preferences", "settings", {}, true).close) open_ = false;
  kit.popRightInset();
  const float pad = kit.px(16);
  ImGui::Indent(pad);
  kit.pushRightInset(size.x - card.x - margin + pad);
  gap(16);
  const Preferences prefs = *store_.state().preferences;  // a copy: choosing replaces it
  sectionTitle("Interface");
  if (auto chosen =
          selectField("Interface scale", std::to_string(prefs.uiScale), std::span(kScales)))
    if (auto percent = number(*chosen)) store_.setUiScale(*percent);
  gap(16);
  sectionTitle("3D view");
  if (auto chosen =
          selectField("Anti-aliasing", std::to_string(prefs.antiAliasSamples), std::span(kSamples)))
    if (auto samples = number(*chosen)) store_.setAntiAliasSamples(*samples);
  gap(16);
  gradientDivider();
  gap(16);

  // The question takes the button's place in the card, so nothing is reset by a single click.
  if (!confirming_) {
    if (button("Reset all settings",
               {.variant = ButtonVariant::Outline, .size = ButtonSize::Sm, .icon = "rotate-ccw"}))
      confirming_ = true;
    gap(8);
    note(kit, "Puts every setting back to its default.");
  } else {
    ImGui::PushFont(kit.font(Weight::Medium, 12));
    ImGui::TextUnformatted("Reset all settings?");
    ImGui::PopFont();
    gap(4);
    note(kit,
         "The panel layout, display, environment and camera settings and these preferences go "
         "back to their defaults; recent files and camera bookmarks are removed.");
    gap(12);
    if (button("Cancel", {.variant = ButtonVariant::Secondary, .size = ButtonSize::Sm}))
      confirming_ = false;
    ImGui::SameLine(0, kit.px(8));
    if (button("Reset", {.variant = ButtonVariant::Destructive, .size = ButtonSize::Sm})) {
      // The store is reset first, so afterReset runs against the new settings. The dialog stays
      // open and goes back to its first step.
      store_.resetSettings();
      confirming_ = false;
      if (afterReset) afterReset();
    }
  }
  gap(16);
  kit.popRightInset();
  ImGui::Unindent(pad);
  // The closed group counts as the last item, so GetItemRectMax gives the bottom of everything
  // drawn since BeginGroup.
  ImGui::EndGroup();
  // The card fits what was drawn; the next frame takes the height.
  bodyHeight_ = ImGui::GetItemRectMax().y - min.y;

  // Escape steps back: out of the question, then out of the dialog.
  const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
  // Key repeat is off, so holding Escape cannot answer the question and then close the dialog too.
  // A negative index means that no key is mapped.
  if (escape >= 0 && ImGui::IsKeyPressed(escape, false)) {
    if (confirming_)
      confirming_ = false;
    else
      open_ = false;
  }
  ImGui::End();
}

}  // namespace ombrix::app
