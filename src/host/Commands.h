// How the windows' interface modules reach the host: the command dispatcher, which knows only
// `finish_splash`, and the window-operation gate, which lets through exactly the granted window
// operations. Both answer a refusal with the fixed error texts and change nothing.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Result.h"
#include "platform/WindowControl.h"

namespace ombrix::host {

inline constexpr std::string_view kFinishSplash = "finish_splash";
inline constexpr std::string_view kLoopEndedError =
    "runtime error: failed to send message to the webview";

// Hands work to the event loop, which runs it in posting order. post() fails once the loop has
// ended. Callable from any thread.
class LoopPoster {
 public:
  virtual ~LoopPoster() = default;
  virtual bool post(std::function<void()> operation) = 0;
};

// Shows and focuses "main", then closes "splash", each posted to the loop; a window that is not
// open is skipped. Fails (without posting the rest) when a post cannot be delivered.
Result<void> finishSplash(WindowRegistry& windows, LoopPoster& loop);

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

// The operations an interface module may ask for on its own window; everything else is refused
// with "Command <operation> not allowed by ACL".
class WindowGate {
 public:
  explicit WindowGate(WindowRegistry& windows) : windows_(windows) {}

  static bool isGranted(std::string_view operation);
  static bool coversWindow(std::string_view label) { return label == "main" || label == "splash"; }

  // Checks the grant only: for operations whose answer comes from elsewhere (the application's
  // name, the monitors, events).
  Result<void> check(std::string_view label, std::string_view operation) const;
  // Checks and carries out a window-control operation on the event-loop thread. Queries answer
  // in the value; actions answer true.
  Result<bool> perform(std::string_view label, std::string_view operation);

 private:
  WindowRegistry& windows_;
};

}  // namespace ombrix::host
