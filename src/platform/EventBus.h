// EventBus: window-wide application requests ("openFile", "takeScreenshot", ...). An event goes
// synchronously to every listener of its name, in subscription order; without one it is dropped.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Subscription.h"

namespace ombrix {

class EventBus {
 public:
  using Listener = std::function<void(const std::any& payload)>;

  EventBus();
  ~EventBus();
  EventBus(const EventBus&) = delete;
  EventBus& operator=(const EventBus&) = delete;

  Subscription subscribe(std::string name, Listener listener);
  // Returns how many listeners heard the event.
  int emit(std::string_view name, const std::any& payload = {});

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ombrix
