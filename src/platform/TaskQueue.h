// Work handed to the interface thread. Any thread posts a task; the interface thread runs the
// tasks once per frame with drain(), in the order they were posted.
//
// Shutdown: close() (also run by the destructor) refuses every later post and destroys the
// tasks still waiting, on the closing thread and without running them. A post that comes after
// it, through the queue or through a poster() handle that outlived it, returns false and its
// task is destroyed on the posting thread. So a worker that finishes late does no harm, and no
// task ever runs after the interface has gone.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace ombrix {

class TaskPoster {
 public:
  virtual ~TaskPoster() = default;
  // From any thread. False when the task will never run.
  virtual bool post(std::function<void()> task) = 0;
};

class TaskQueue final : public TaskPoster {
 public:
  // wake, when given, runs on the posting thread after each accepted post, to rouse a loop that
  // sleeps while nothing draws. It runs under the queue's lock, so it must not post; after
  // close() has returned it never runs again.
  explicit TaskQueue(std::function<void()> wake = {});
  ~TaskQueue() override;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  bool post(std::function<void()> task) override;
  // A handle for threads whose end the owner does not wait for: it may outlive the queue.
  std::shared_ptr<TaskPoster> poster() const;

  // On the interface thread: runs the tasks posted before the call. Tasks they post wait for
  // the next drain; a task that throws is logged and the others still run; a task that closes
  // the queue drops the rest. Returns how many ran.
  std::size_t drain();
  void close();
  bool closed() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace ombrix
