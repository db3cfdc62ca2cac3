/*
 * Keeps the commands in one vector and scans it by id or by key press. Direct calls and key
 * presses both end in run, which asks the command's enabled callback at that moment. Since add
 * refuses overlapping shortcuts, a press matches at most one command, whatever the order.
 */
#include "ui/commands/CommandTable.h"

namespace ombrix::ui {

Result<void> CommandTable::add(Command command) {
  for (const Command& other : commands_) {
    if (other.id == command.id)
      return Result<void>::failure("Command \"" + command.id + "\" exists already");
    if (command.shortcut.overlaps(other.shortcut))
      return Result<void>::failure("Commands \"" + command.id + "\" and \"" + other.id +
                                   "\" share the shortcut " + shortcutText(command.shortcut));
  }
  commands_.push_back(std::move(command));
  return {};
}

// The pointer leads into the vector, so a later add may leave it dangling.
const Command* CommandTable::find(std::string_view id) const {
  for (const Command& command : commands_)
    if (command.id == id) return &command;
  return nullptr;
}

bool CommandTable::isEnabled(std::string_view id) const {
  const Command* command = find(id);
  return command && enabled(*command);
}

bool CommandTable::run(std::string_view id) {
  const Command* command = find(id);
  if (!command || !enabled(*command)) return false;
  // A copy: the action may add commands, which moves the table's entries.
  auto action = command->action;
  if (action) action();
  return true;
}

bool CommandTable::dispatch(KeyPress press) {
  for (const Command& command : commands_)
    if (command.shortcut.matches(press)) return run(command.id);
  return false;
}

}  // namespace ombrix::ui
