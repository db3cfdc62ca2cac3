/*
 * Keeps one listener list per event name, created by the first subscription; emit() only looks a
 * name up and returns 0 when it has no list.
 */
#include "platform/EventBus.h"

namespace ombrix {

Subscription EventBus::subscribe(std::string name, Listener listener) {
  return listeners_[std::move(name)].add(std::move(listener));
}

int EventBus::emit(std::string_view name, const std::any& payload) {
  auto it = listeners_.find(name);
  return it == listeners_.end() ? 0 : it->second.notify(payload);
}

}  // namespace ombrix
