// EventBus: window-wide application requests ("openFile", "takeScreenshot", ...). An event goes
// synchronously to every listener of its name, in subscription order; without one it is dropped.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/ListenerList.h"

namespace ombrix {

class EventBus {
 public:
  using Listener = std::function<void(const std::any& payload)>;

  EventBus() = default;
  EventBus(const EventBus&) = delete;
  EventBus& operator=(const EventBus&) = delete;

  Subscription subscribe(std::string name, Listener listener);
  // Returns how many listeners heard the event.
  int emit(std::string_view name, const std::any& payload = {});

 private:
  std::map<std::string, ListenerList<const std::any&>, std::less<>> listeners_;
};

}  // namespace ombrix
