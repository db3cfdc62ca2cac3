/*
 * Raises real signals in the test process and checks the order in which a StopSignals object calls
 * its two callbacks: the stop request first, the overdue one after the grace or at a second
 * signal. The callbacks append a letter to a Reports object on which the test thread waits. Each
 * StopSignals is declared after the Reports it writes to, so it is destroyed first.
 */
#include "host/StopSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

namespace ombrix::host {
namespace {

using namespace std::chrono_literals;

// What the watcher reported, in order: 's' for a stop request, 'o' for overdue.
class Reports {
 public:
  void add(char c) {
    {
      std::lock_guard lock(mutex_);
      seen_ += c;
    }
    changed_.notify_all();
  }
  // Waits until `count` reports came (or a generous limit passed) and returns them all.
  std::string waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping too, so a report that came earlier is not missed.
    // After 5 s the text is returned as it is, and the caller's comparison fails instead of
    // hanging.
    changed_.wait_for(lock, 5s, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string seen_;
};

void (*currentHandler(int signal))(int) {
  struct sigaction now {};
  // With a null new action, sigaction only reads the current one.
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(StopSignals, AskFirstAndEndWhenTheLoopDoesNotAnswer) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Reports reports;
    StopSignals signals([&] { reports.add('s'); }, [&] { reports.add('o'); }, 150ms);
    ASSERT_TRUE(signals.active());
    const auto sent = std::chrono::steady_clock::now();
    std::raise(signal);
    EXPECT_EQ(reports.waitFor(1), "s");
    EXPECT_EQ(reports.waitFor(2), "so") << "the loop never ended: overdue after the grace";
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 150ms);
  }
}

TEST(StopSignals, ASecondSignalDoesNotWaitForTheGrace) {
  Reports reports;
  // The grace is far longer than the 5 s limit of waitFor, so an 'o' seen in time must come from
  // the second signal.
  StopSignals signals([&] { reports.add('s'); }, [&] { reports.add('o'); }, 60s);
  std::raise(SIGINT);
  EXPECT_EQ(reports.waitFor(1), "s");
  std::raise(SIGTERM);
  EXPECT_EQ(reports.waitFor(2), "so");
}

TEST(StopSignals, ALoopThatEndsInTimeIsNotOverdueAndTheOldHandlersReturn) {
  const auto before = currentHandler(SIGTERM), beforeInt = currentHandler(SIGINT);
  Reports reports;
  {
    StopSignals signals([&] { reports.add('s'); }, [&] { reports.add('o'); }, 200ms);
    EXPECT_NE(currentHandler(SIGTERM), before);
    std::raise(SIGTERM);
    EXPECT_EQ(reports.waitFor(1), "s");
  }  // the loop ended within the grace
  // 300 ms outlasts the 200 ms grace, so an overdue report sent despite the destructor would turn
  // the text into "so".
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(reports.waitFor(1), "s");
  EXPECT_EQ(currentHandler(SIGTERM), before);
  EXPECT_EQ(currentHandler(SIGINT), beforeInt);
}

}  // namespace
}  // namespace ombrix::host
