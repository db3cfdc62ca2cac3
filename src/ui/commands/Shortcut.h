// Keys as the command table sees them, free of any toolkit: a key, the modifiers held with it,
// and the shortcut a command answers to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrix::ui {

enum class Key : std::uint8_t {
  None,
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // clang-format on
  Space,
  Enter,
  Escape,
  Tab,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Period,
  Comma,
  // The numeric keypad's digits, whatever Num Lock says.
  Numpad0,
  Numpad1,
  Numpad2,
  Numpad3,
  Numpad4,
  Numpad5,
  Numpad6,
  Numpad7,
  Numpad8,
  Numpad9,
};

// Modifier bits.
using Modifiers = std::uint8_t;
inline constexpr Modifiers kCtrl = 1, kShift = 2, kAlt = 4;
inline constexpr Modifiers kAllModifiers = kCtrl | kShift | kAlt;

struct KeyPress {
  Key key = Key::None;
  Modifiers modifiers = 0;
};

// The modifiers in `required` must be held and those in `excluded` must not; the others are not
// looked at. So Ctrl+O is exactly Ctrl with O, and a viewport key answers with any modifiers.
struct Shortcut {
  Key key = Key::None;
  Modifiers required = 0;
  Modifiers excluded = 0;

  // Only the modifiers given, no others.
  static constexpr Shortcut exactly(Key key, Modifiers modifiers = 0) {
    return {key, modifiers, static_cast<Modifiers>(kAllModifiers & ~modifiers)};
  }
  // The key whatever modifiers are held.
  static constexpr Shortcut anyModifiers(Key key) { return {key, 0, 0}; }

  bool empty() const { return key == Key::None; }
  bool matches(KeyPress press) const;
  // Whether one key press could match both.
  bool overlaps(const Shortcut& other) const;
};

// "A", "1", "F11", "Space", ".", "Left".
std::string_view keyName(Key key);
// What menus and the shortcuts dialog show: the required modifiers, then the key ("Ctrl+O",
// "Ctrl+Shift+E", "Space"); empty for no shortcut.
std::string shortcutText(const Shortcut& shortcut);

}  // namespace ombrix::ui
