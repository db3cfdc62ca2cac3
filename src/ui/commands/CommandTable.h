// The one table of the application's commands: menus, toolbar, keys and the shortcuts dialog all
// read it, so what a command is called, which key runs it and what it does cannot drift apart.
// Used on the interface thread only.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "ui/commands/Shortcut.h"

namespace ombrix::ui {

struct Command {
  std::string id;                 // stable, for lookups: "viewport.grid"
  std::string label;              // what menus and the shortcuts dialog show: "Grid"
  Shortcut shortcut;              // none: no key runs it
  std::function<bool()> enabled;  // none: always enabled
  std::function<void()> action;
};

class CommandTable {
 public:
  // Refused, and nothing added, when the id is taken or the shortcut overlaps another command's.
  Result<void> add(Command command);

  const Command* find(std::string_view id) const;
  // In the order added.
  std::span<const Command> commands() const { return commands_; }
  bool isEnabled(std::string_view id) const;

  // Runs the command; false when it is unknown or disabled.
  bool run(std::string_view id);
  // Runs the command whose shortcut the press matches; false when none does or it is disabled,
  // so that the key can go elsewhere.
  bool dispatch(KeyPress press);

 private:
  static bool enabled(const Command& command) { return !command.enabled || command.enabled(); }
  std::vector<Command> commands_;
};

}  // namespace ombrix::ui
