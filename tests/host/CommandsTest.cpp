#include "host/Commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>

#include "platform/fakes/FakeWindows.h"

namespace ombrix::host {
namespace {

// The event loop, run by the test: posts queue up and run when pumped.
class FakeLoop final : public TaskPoster {
 public:
  bool post(std::function<void()> operation) override {
    std::lock_guard lock(mutex_);
    if (postsLeft == 0) return false;
    if (postsLeft > 0) --postsLeft;
    queue_.push_back(std::move(operation));
    return true;
  }
  void pump() {
    for (;;) {
      std::function<void()> op;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        op = std::move(queue_.front());
        queue_.pop_front();
      }
      op();
    }
  }
  int postsLeft = -1;  // -1: the loop runs; n: it ends after n more posts

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

TEST(FinishSplash, ShowsAndFocusesMainThenClosesSplashOnTheLoop) {
  FakeWindowRegistry windows;
  windows.add("main");
  windows.add("splash");
  FakeLoop loop;
  ASSERT_TRUE(finishSplash(windows, loop));
  EXPECT_TRUE(windows.journal.empty());  // posted, not yet carried out
  loop.pump();
  EXPECT_EQ(windows.journal, (std::vector<std::string>{"main.show", "main.focus", "splash.close"}));
  EXPECT_FALSE(windows.isOpen("splash"));

  // Again after the hand-over: only "main" is shown; it already has the focus.
  windows.journal.clear();
  ASSERT_TRUE(finishSplash(windows, loop));
  loop.pump();
  EXPECT_EQ(windows.journal, (std::vector<std::string>{"main.show"}));
}

TEST(FinishSplash, SkipsMissingWindowsAndFocusesOnlyAVisibleRestoredWindow) {
  {
    FakeWindowRegistry windows;
    windows.add("splash");
    FakeLoop loop;
    ASSERT_TRUE(finishSplash(windows, loop));
    loop.pump();
    EXPECT_EQ(windows.journal, (std::vector<std::string>{"splash.close"}));
  }
  {
    FakeWindowRegistry windows;
    auto& main = windows.add("main");
    FakeLoop loop;
    ASSERT_TRUE(finishSplash(windows, loop));
    main.minimized = true;  // minimized before the loop got to it: shown, not focused
    loop.pump();
    EXPECT_EQ(windows.journal, (std::vector<std::string>{"main.show"}));
  }
}

TEST(FinishSplash, FailsWhenTheLoopHasEnded) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      {0, {}},                           // nothing delivered
      {1, {"main.show"}},                // the focus cannot be delivered: no close either
      {2, {"main.show", "main.focus"}},  // the close cannot be delivered
  };
  for (const auto& [deliverable, done] : cases) {
    FakeWindowRegistry windows;
    windows.add("main");
    windows.add("splash");
    FakeLoop loop;
    loop.postsLeft = deliverable;
    auto result = finishSplash(windows, loop);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "runtime error: failed to send message to the event loop");
    loop.pump();
    EXPECT_EQ(windows.journal, done);
  }
  // With no window left there is nothing to post, so nothing fails.
  FakeWindowRegistry none;
  FakeLoop ended;
  ended.postsLeft = 0;
  EXPECT_TRUE(finishSplash(none, ended));
}

TEST(CommandDispatcher, AcceptsOnlyTheExactNameAndRunsItAsATask) {
  std::promise<std::thread::id> ranOn;
  CommandDispatcher dispatcher([&] {
    ranOn.set_value(std::this_thread::get_id());
    return Result<void>{};
  });
  const std::string refused[] = {"finish_splash ", "Finish_splash", "finish_spl",
                                 std::string("finish_splash\0", 14), ""};
  for (const auto& name : refused) {
    std::optional<Result<void>> answer;
    dispatcher.invoke(name, [&](Result<void> r) { answer = std::move(r); });
    ASSERT_TRUE(answer) << name;
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error(), "Command " + name + " not found");
  }
  std::promise<bool> replied;
  dispatcher.invoke("finish_splash", [&](Result<void> r) { replied.set_value(r.ok()); });
  EXPECT_TRUE(replied.get_future().get());
  EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace ombrix::host
