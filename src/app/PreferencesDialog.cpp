#include "app/PreferencesDialog.h"

#include <imgui.h>

#include <charconv>
#include <string>

#include "ui/kit/Widgets.h"

namespace ombrix::app {
namespace {

using namespace ui::kit;

constexpr SelectOption kScales[] = {
    {"100", "100 %"}, {"125", "125 %"}, {"150", "150 %"}, {"200", "200 %"}};
constexpr SelectOption kSamples[] = {
    {"0", "Off"}, {"2", "2 samples"}, {"4", "4 samples"}, {"8", "8 samples"}};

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
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(kit.px(360), 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kit.px(ImVec2(16, 16)));
  const bool shown =
      ImGui::Begin("Preferences", &open_,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::PopStyleVar();
  if (!shown) {
    ImGui::End();
    return;
  }
  const Preferences& prefs = *store_.state().preferences;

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
      store_.resetSettings();
      confirming_ = false;
      if (afterReset) afterReset();
    }
  }
  ImGui::End();
}

}  // namespace ombrix::app
