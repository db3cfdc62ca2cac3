/*
 * Decides which key presses a shortcut answers to, whether two shortcuts could collide, and how
 * they are written. Matching and overlap work on the same two masks, so a change to one must be
 * followed in the other. The text is built from the key's name and the required modifiers alone.
 */
#include "ui/commands/Shortcut.h"

#include <utility>

namespace ombrix::ui {

// Without the empty test, a default KeyPress would match an empty shortcut, as both hold
// Key::None. Exactly Ctrl+O has required 1 and excluded 6, so Ctrl+Shift (3) fails: 3 & 6 is 2.
bool Shortcut::matches(KeyPress press) const {
  return !empty() && press.key == key && (press.modifiers & required) == required &&
         (press.modifiers & excluded) == 0;
}

// Exactly Ctrl+O and exactly Ctrl+Shift+O: required 1 | 3 is 3, excluded 6 | 4 is 6, and 3 & 6 is
// 2, so they can coexist.
bool Shortcut::overlaps(const Shortcut& other) const {
  // A press holding exactly both required sets matches both, unless one side excludes a
  // modifier that the other requires.
  return !empty() && key == other.key &&
         ((required | other.required) & (excluded | other.excluded)) == 0;
}

std::string_view keyName(Key key) {
  static constexpr std::string_view kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                  "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                  "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static constexpr std::string_view kFunctions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                    "F7", "F8", "F9", "F10", "F11", "F12"};
  // The offset into a name table relies on each range being consecutive in Key and in the table's
  // order: C is 3, A is 1, so index 2 gives "C".
  const auto at = [key](Key first) { return static_cast<int>(key) - static_cast<int>(first); };
  if (key >= Key::A && key <= Key::Z) return kLetters[at(Key::A)];
  if (key >= Key::Digit0 && key <= Key::Digit9) return kDigits[at(Key::Digit0)];
  if (key >= Key::F1 && key <= Key::F12) return kFunctions[at(Key::F1)];
  static constexpr std::string_view kPad[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                              "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
  if (key >= Key::Numpad0 && key <= Key::Numpad9) return kPad[at(Key::Numpad0)];
  switch (key) {
    case Key::Space:
      return "Space";
    case Key::Enter:
      return "Enter";
    case Key::Escape:
      return "Esc";
    case Key::Tab:
      return "Tab";
    case Key::Backspace:
      return "Backspace";
    case Key::Delete:
      return "Delete";
    case Key::Left:
      return "Left";
    case Key::Right:
      return "Right";
    case Key::Up:
      return "Up";
    case Key::Down:
      return "Down";
    case Key::Period:
      return ".";
    case Key::Comma:
      return ",";
    default:
      return "";
  }
}

std::string shortcutText(const Shortcut& shortcut) {
  if (shortcut.empty()) return {};
  static constexpr std::pair<Modifiers, std::string_view> kNames[] = {
      {kCtrl, "Ctrl+"}, {kShift, "Shift+"}, {kAlt, "Alt+"}};
  std::string text;
  // The order of kNames sets the order of the text, so required 3 with E reads "Ctrl+Shift+E".
  for (const auto& [bit, name] : kNames)
    if (shortcut.required & bit) text += name;
  text += keyName(shortcut.key);
  return text;
}

}  // namespace ombrix::ui
