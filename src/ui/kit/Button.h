// Push buttons: `Button` in five variants and five sizes, and the panels' full-width
// `ActionButton`. Labels follow ImGui's "Label##id" rule. Each returns true on the frame the
// user activates it (pointer released on it, or Space or Enter while it has the focus).
#pragma once

#include <string_view>

namespace ombrix::ui::kit {

enum class ButtonVariant { Default, Secondary, Ghost, Outline, Destructive };
enum class ButtonSize { Default, Sm, Lg, Icon, IconSm };

struct ButtonOptions {
  ButtonVariant variant = ButtonVariant::Default;
  ButtonSize size = ButtonSize::Default;
  std::string_view icon;  // a Lucide name, drawn before the label
  bool disabled = false;
  float width = 0;  // logical pixels; 0 fits the content
};

bool button(std::string_view label, const ButtonOptions& options = {});

enum class ActionVariant { Default, Primary, Danger };

bool actionButton(std::string_view label, std::string_view icon,
                  ActionVariant variant = ActionVariant::Default, bool active = false);

}  // namespace ombrix::ui::kit
