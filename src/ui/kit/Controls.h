// Controls that change a value: each shows the value it is given and returns what the user
// asked for (nothing while the user does nothing); none keeps the value itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ombrix::ui::kit {

// The 40 x 20 switch. Returns true when clicked (or Space/Enter while focused): the owner
// flips its state.
bool toggleSwitch(std::string_view id, bool on, bool disabled = false);

// A value rounded to the step from the minimum and kept within the bounds.
double snapToStep(double value, double min, double max, double step);

// Header (icon, label, value) over the track. Returns the value under the pointer while the
// track is pressed or dragged (or a step away with the arrow keys while focused).
std::optional<double> labeledSlider(std::string_view label, std::string_view icon, double value,
                                    double min, double max, double step = 0.05,
                                    const std::function<std::string(double)>& format = {});

// The leading whole number of a text: optional spaces and sign, then digits ("12.7" gives
// 12, "-5" gives -5); a text that does not start with one gives 0. Saturates at the int64
// bounds.
std::int64_t parseLeadingInteger(std::string_view text);

// A labelled whole-number box. Returns the number every edit reads from the text.
std::optional<std::int64_t> numberField(std::string_view label, std::int64_t value);

struct SelectOption {
  std::string_view value;
  std::string_view label;
};
// A labelled drop-down. Returns the value of the option the user chose. While it has the
// focus, Up and Down (Home and End) choose the neighbouring (first, last) option, and typing
// chooses the option whose label starts with what was typed; in the open list the same keys
// move the highlight and Enter or Space chooses it.
std::optional<std::string> selectField(std::string_view label, std::string_view value,
                                       std::span<const SelectOption> options);

// The compact drop-down of a panel's setting row: `width` logical pixels by 28, no caption,
// 12 px medium text, radius 8, an accent ring while focused or open; the same list and keys as
// selectField. `id` names it in the current window.
std::optional<std::string> selectBox(std::string_view id, std::string_view value,
                                     std::span<const SelectOption> options, float width);

// Typed text within this long of the previous key continues the same search.
inline constexpr double kTypeAheadMs = 1000;
// The option that typed text picks, looking from `current` on and wrapping: the first whose
// label starts with `typed` (letters compared without case). The same letter typed again
// moves on to the next option that starts with it.
std::optional<std::size_t> typeAheadMatch(std::span<const SelectOption> options,
                                          std::string_view typed, std::size_t current);

// Box and label. Returns the new state when the line is clicked or the box is flipped with
// Space or Enter while focused.
std::optional<bool> checkboxField(std::string_view label, bool checked);

// A keyboard hint drawn as a key ("Ctrl", "O"), on the current line.
void keyCap(std::string_view text);

}  // namespace ombrix::ui::kit
