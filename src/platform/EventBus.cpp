#include "platform/EventBus.h"

#include <vector>

namespace ombrix {

struct EventBus::Impl {
  struct Entry {
    std::string name;
    Listener listener;
    bool alive = true;
  };
  std::vector<std::shared_ptr<Entry>> entries;
};

EventBus::EventBus() : impl_(std::make_shared<Impl>()) {}
EventBus::~EventBus() = default;

Subscription EventBus::subscribe(std::string name, Listener listener) {
  auto entry = std::make_shared<Impl::Entry>(Impl::Entry{std::move(name), std::move(listener)});
  impl_->entries.push_back(entry);
  std::weak_ptr<Impl> weak = impl_;
  std::weak_ptr<Impl::Entry> weakEntry = entry;
  return Subscription([weak, weakEntry] {
    auto e = weakEntry.lock();
    if (!e) return;
    e->alive = false;
    if (auto impl = weak.lock()) {
      std::erase_if(impl->entries, [&](const auto& x) { return x == e; });
    }
  });
}

int EventBus::emit(std::string_view name, const std::any& payload) {
  // Listeners may subscribe or unsubscribe while the event is delivered: work on a snapshot and
  // skip entries ended in the meantime. Listeners added during delivery hear the next event.
  std::vector<std::shared_ptr<Impl::Entry>> targets;
  for (const auto& e : impl_->entries)
    if (e->name == name) targets.push_back(e);
  int heard = 0;
  for (const auto& e : targets) {
    if (!e->alive) continue;
    e->listener(payload);
    ++heard;
  }
  return heard;
}

}  // namespace ombrix
