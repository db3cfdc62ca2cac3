// The listeners of one notification, each held by the Subscription that add() returns. Either
// side may go first: a subscription ended after its list is gone does nothing, and a list
// destroyed with subscriptions outstanding leaves them inert. While a notification runs,
// listeners may end subscriptions (their own or others', which are then skipped) and add new ones
// (which hear the next notification). One thread owns a list and its subscriptions.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Subscription.h"

namespace ombrix {

template <class... Args>
class ListenerList {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerList() : state_(std::make_shared<State>()) {}
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  Subscription add(Listener listener) {
    auto entry = std::make_shared<Entry>(Entry{std::move(listener)});
    state_->entries.push_back(entry);
    // Weak on both sides: the handle owns neither the list nor the listener.
    return Subscription(
        [weakState = std::weak_ptr<State>(state_), weakEntry = std::weak_ptr<Entry>(entry)] {
          auto ended = weakEntry.lock();
          if (!ended) return;
          ended->alive = false;
          if (auto state = weakState.lock()) std::erase(state->entries, ended);
        });
  }

  // Calls every listener in the order added; returns how many heard.
  int notify(Args... args) const {
    // A snapshot, kept alive by this call even if a listener destroys the list.
    const auto targets = state_->entries;
    int heard = 0;
    for (const auto& entry : targets) {
      if (!entry->alive) continue;
      entry->listener(args...);
      ++heard;
    }
    return heard;
  }

  std::size_t size() const { return state_->entries.size(); }

 private:
  struct Entry {
    Listener listener;
    bool alive = true;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<State> state_;
};

}  // namespace ombrix
