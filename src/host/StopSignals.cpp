/*
 * Turns process signals into calls on a watcher thread by way of a pipe: the handler writes one
 * byte, watch() wakes from poll and calls stop_, and a second byte or the end of the grace period
 * leads to overdue_. The handler reaches the pipe only through gWriteEnd, which is set before the
 * handlers are installed and cleared after the previous ones are restored. The destructor wakes
 * the thread with a byte of its own and closes the pipe once it has joined.
 */
#include "host/StopSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <optional>

namespace ombrix::host {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalled = 's', kQuit = 'q';

// -1 makes the handler do nothing.
std::atomic<int> gWriteEnd{-1};
struct sigaction gPrevious[std::size(kSignals)];

// Only what is safe in a signal handler: one byte into the pipe.
void onSignal(int) {
  // write may change errno, and the signal can land between a failed call and the interrupted
  // code's look at errno.
  const int saved = errno;
  if (const int fd = gWriteEnd.load(); fd >= 0) {
    const char c = kSignalled;
    [[maybe_unused]] const auto written = write(fd, &c, 1);
  }
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> stop, std::function<void()> overdue,
                         std::chrono::milliseconds grace)
    : stop_(std::move(stop)), overdue_(std::move(overdue)), grace_(grace) {
  assert(gWriteEnd.load() < 0 && "one StopSignals at a time");
  if (pipe2(pipe_, O_CLOEXEC) != 0) return;
  // A full pipe drops a signal rather than blocking its handler; one byte is enough to wake.
  fcntl(pipe_[1], F_SETFL, fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
  // Without a thread no handler is installed, and the unjoinable watcher_ makes active() false and
  // the destructor return at once.
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (...) {
    close(pipe_[0]);
    close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  gWriteEnd = pipe_[1];
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &gPrevious[i]);
}

StopSignals::~StopSignals() {
  if (!watcher_.joinable()) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &gPrevious[i], nullptr);
  gWriteEnd = -1;
  const char c = kQuit;
  while (write(pipe_[1], &c, 1) < 0 && errno == EINTR) {
  }
  // The watcher may still be polling the pipe, so the ends stay open until it has returned.
  watcher_.join();
  close(pipe_[0]);
  close(pipe_[1]);
}

void StopSignals::watch() {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  for (;;) {
    int timeout = -1;
    if (deadline) {
      // Rounded up: with 0.4 ms left poll waits 1 ms, where truncation would give 0 and call
      // overdue_ early. A deadline already past gives 0, since a negative timeout would wait for
      // ever.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd wait{pipe_[0], POLLIN, 0};
    const int ready = poll(&wait, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {  // the grace has passed and the loop is still running
      overdue_();
      return;
    }
    char c = 0;
    const auto got = read(pipe_[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == kQuit) return;
    if (deadline) {  // a second signal: the user insists
      overdue_();
      return;
    }
    // Set before stop_ runs, so time spent in stop_ counts towards the grace.
    deadline = Clock::now() + grace_;
    stop_();
  }
}

}  // namespace ombrix::host
