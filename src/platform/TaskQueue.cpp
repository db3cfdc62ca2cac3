/*
 * Queues tasks from many threads for one thread to run in batches. The state sits in Shared, owned
 * jointly by the queue and its poster handles, so a handle stays usable after the queue is gone.
 * Its mutex covers the pending tasks and the closed flag, and is not held while tasks run or are
 * destroyed.
 */
#include "platform/TaskQueue.h"

#include <deque>
#include <exception>
#include <mutex>
#include <string>

#include "platform/Log.h"

namespace ombrix {

struct TaskQueue::Shared final : TaskPoster {
  explicit Shared(std::function<void()> w) : wake(std::move(w)) {}

  bool post(std::function<void()> task) override {
    std::lock_guard lock(mutex);
    if (isClosed) return false;
    pending.push_back(std::move(task));
    // Called under the lock so that close() cannot return while a wake is still running; what wake
    // uses may then be torn down.
    if (wake) wake();
    return true;
  }

  const std::function<void()> wake;
  mutable std::mutex mutex;
  std::deque<std::function<void()>> pending;
  bool isClosed = false;
};

TaskQueue::TaskQueue(std::function<void()> wake)
    : shared_(std::make_shared<Shared>(std::move(wake))) {}

// Handles can keep Shared alive, so it must be closed explicitly or they would go on accepting
// tasks that nobody drains.
TaskQueue::~TaskQueue() {
  close();
}

bool TaskQueue::post(std::function<void()> task) {
  return shared_->post(std::move(task));
}

std::shared_ptr<TaskPoster> TaskQueue::poster() const {
  // Only the shared part lives on in the handle, and it refuses posts once the queue has closed.
  return shared_;
}

std::size_t TaskQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(shared_->mutex);
    // Taking the whole batch at once leaves pending empty, so tasks can post without deadlock and
    // their posts wait for the next drain.
    batch.swap(shared_->pending);
  }
  std::size_t ran = 0;
  for (auto& task : batch) {
    // Checked before each task: if the second of three closes the queue, the third is destroyed
    // unrun and the result is 2.
    if (closed()) break;
    try {
      task();
    } catch (const std::exception& e) {
      log::error(std::string("A task posted to the interface thread failed: ") + e.what());
    } catch (...) {
      log::error("A task posted to the interface thread failed");
    }
    // Tasks that threw are counted too.
    ++ran;
  }
  return ran;
}

// Calling it again is harmless: the flag is already set and nothing is pending.
void TaskQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->isClosed = true;
    dropped.swap(shared_->pending);
  }
  // The dropped tasks are destroyed here, outside the lock: their captures may post.
}

bool TaskQueue::closed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->isClosed;
}

}  // namespace ombrix
