/*
 * Runs the known command on a new thread and passes its result to the reply; finishSplash checks
 * there only which windows are open and leaves showing, focusing and closing to tasks on the
 * loop's thread.
 */
#include "host/Commands.h"

namespace ombrix::host {
namespace {

Result<void> loopEnded() {
  return Result<void>::failure(std::string(kLoopEndedError));
}

}  // namespace

Result<void> finishSplash(WindowRegistry& windows, TaskPoster& loop) {
  if (windows.isOpen("main")) {
    // The window is looked up again inside the task, since it may have closed after the isOpen
    // check.
    if (!loop.post([&windows] {
          if (auto* main = windows.find("main")) main->show();
        }))
      return loopEnded();
    if (!loop.post([&windows] {
          auto* main = windows.find("main");
          if (main && main->isVisible() && !main->isMinimized() && !main->isFocused())
            main->focus();
        }))
      return loopEnded();
  }
  if (windows.isOpen("splash")) {
    if (!loop.post([&windows] {
          if (auto* splash = windows.find("splash")) splash->close();
        }))
      return loopEnded();
  }
  return {};
}

CommandDispatcher::~CommandDispatcher() {
  std::vector<std::thread> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) t.join();
}

void CommandDispatcher::invoke(std::string_view name, Reply reply) {
  // Compared as a whole, byte for byte: no prefix, suffix or case variant.
  if (name != kFinishSplash) {
    reply(Result<void>::failure("Command " + std::string(name) + " not found"));
    return;
  }
  std::lock_guard lock(mutex_);
  // The thread stays in the list after it ends; the destructor's join keeps the captured this
  // valid.
  tasks_.emplace_back([this, reply = std::move(reply)] { reply(finishSplash_()); });
}

}  // namespace ombrix::host
