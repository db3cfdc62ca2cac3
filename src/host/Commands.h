// The host's one native command, `finish_splash`, and the dispatcher that runs it by name. The
// splash asks for it when its sequence ends; any other name is refused and changes nothing.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Result.h"
#include "platform/TaskQueue.h"
#include "platform/WindowControl.h"

namespace ombrix::host {

inline constexpr std::string_view kFinishSplash = "finish_splash";
inline constexpr std::string_view kLoopEndedError =
    "runtime error: failed to send message to the event loop";

// Shows and focuses "main", then closes "splash", each posted to the event loop's task queue; a
// window that is not open is skipped. Fails (without posting the rest) when a post cannot be
// delivered because the loop has ended.
Result<void> finishSplash(WindowRegistry& windows, TaskPoster& loop);

class CommandDispatcher {
 public:
  using Reply = std::function<void(Result<void>)>;

  // finishSplash runs as an asynchronous task each time the command is invoked.
  explicit CommandDispatcher(std::function<Result<void>()> finishSplash)
      : finishSplash_(std::move(finishSplash)) {}
  ~CommandDispatcher();  // waits for running tasks
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  // The reply comes from the task's thread, or at once for an unknown name.
  void invoke(std::string_view name, Reply reply);

 private:
  std::function<Result<void>()> finishSplash_;
  std::mutex mutex_;
  std::vector<std::thread> tasks_;
};

}  // namespace ombrix::host
