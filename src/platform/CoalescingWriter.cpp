/*
 * Passes texts from callers to one writer thread through a map that holds the newest text of each
 * key. The thread takes one entry at a time and writes it with the mutex released, so submit()
 * does not wait for the store. flush() waits until the map is empty and no write is running.
 */
#include "platform/CoalescingWriter.h"

namespace ombrix {

CoalescingWriter::CoalescingWriter(std::shared_ptr<KeyValueStore> store, FailureHandler onFailure)
    : store_(std::move(store)), onFailure_(std::move(onFailure)), thread_([this] { run(); }) {}

CoalescingWriter::~CoalescingWriter() {
  // Flushing comes first so that pending texts are handled before the thread is told to stop.
  flush();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CoalescingWriter::submit(std::string key, std::string text) {
  {
    std::lock_guard lock(mutex_);
    pending_[std::move(key)] = std::move(text);
  }
  wake_.notify_one();
}

void CoalescingWriter::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return pending_.empty() && !writing_; });
}

void CoalescingWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty() && stopping_) return;
    auto node = pending_.extract(pending_.begin());
    auto it = lastWritten_.find(node.key());
    // The same text again needs no disk write.
    if (it == lastWritten_.end() || it->second != node.mapped()) {
      // The entry has already left pending_, so this flag alone keeps flush() waiting while the
      // mutex is released.
      writing_ = true;
      lock.unlock();
      auto result = store_->write(node.key(), node.mapped());
      if (!result && onFailure_) onFailure_(node.key(), result.error());
      lock.lock();
      writing_ = false;
      // Remembered only after success, so the same text submitted after a failure is tried again.
      if (result) lastWritten_[node.key()] = std::move(node.mapped());
    }
    if (pending_.empty()) idle_.notify_all();
  }
}

}  // namespace ombrix
