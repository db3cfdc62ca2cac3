#include "platform/TaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/Log.h"
#include "platform/fakes/FakeServices.h"

namespace ombrix {
namespace {

TEST(TaskQueue, TasksFromManyThreadsRunOnTheDrainingThreadInPostingOrder) {
  std::atomic<int> wakes = 0;
  TaskQueue queue([&] { ++wakes; });
  constexpr int kThreads = 4, kEach = 500;
  const auto drainer = std::this_thread::get_id();
  std::map<int, std::vector<int>> seen;  // touched by the draining thread only
  bool elsewhere = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(queue.post([&, t, i] {
          elsewhere |= std::this_thread::get_id() != drainer;
          seen[t].push_back(i);
        }));
    });
  std::size_t ran = 0;
  while (ran < kThreads * kEach) {
    ran += queue.drain();
    std::this_thread::yield();
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(queue.drain(), 0u);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(wakes, kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), std::size_t{kEach});
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST(TaskQueue, TaskPostedWhileDrainingWaitsAndAThrowingTaskDoesNotStopTheRest) {
  TaskQueue queue;
  std::vector<std::string> ran;
  queue.post([&] {
    ran.push_back("first");
    queue.post([&] { ran.push_back("posted by first"); });
  });
  queue.post([] { throw std::runtime_error("boom"); });
  queue.post([&] { ran.push_back("after the throw"); });
  LogCapture log;
  EXPECT_EQ(queue.drain(), 3u);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "after the throw"}));
  EXPECT_TRUE(log.contains(LogLevel::Error, "A task posted to the interface thread failed: boom"));
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(ran.back(), "posted by first");
}

TEST(TaskQueue, ClosingDropsPendingTasksAndRefusesLaterPosts) {
  auto token = std::make_shared<int>(0);  // counts the captures still alive
  bool ran = false;
  std::shared_ptr<TaskPoster> late;
  {
    TaskQueue queue;
    late = queue.poster();
    queue.post([token, &ran] { ran = true; });
    late->post([token, &ran] { ran = true; });
    EXPECT_EQ(token.use_count(), 3);
    // A task that closes the queue ends the batch it runs in.
    queue.post([&queue] { queue.close(); });
    queue.drain();
    EXPECT_TRUE(ran);
    ran = false;
    EXPECT_TRUE(queue.closed());
    EXPECT_FALSE(queue.post([token, &ran] { ran = true; }));
  }  // the queue is gone; its poster is not
  EXPECT_FALSE(late->post([token, &ran] { ran = true; }));
  EXPECT_EQ(token.use_count(), 1);  // every refused or dropped task was destroyed
  EXPECT_FALSE(ran);

  TaskQueue queue;
  queue.post([token, &ran] { ran = true; });
  queue.close();
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(queue.drain(), 0u);
  EXPECT_FALSE(ran);
}

TEST(TaskQueue, WorkerFinishingAfterTheQueueIsGoneIsHarmless) {
  std::promise<void> queueGone;
  std::thread worker;
  {
    TaskQueue queue;
    worker = std::thread([poster = queue.poster(), gone = queueGone.get_future()]() mutable {
      gone.wait();
      EXPECT_FALSE(poster->post([] { ADD_FAILURE() << "ran after the queue was gone"; }));
    });
  }
  queueGone.set_value();
  worker.join();
}

// A dialog that blocks until the test lets it answer, as a real one waits for the user.
class BlockingDialog final : public FileDialog {
 public:
  ChooserAnswer openFiles(const OpenFileOptions& options) override {
    title = options.title;
    return {Chooser::Portal, answer.get_future().get()};
  }
  ChooserAnswer saveFile(const SaveFileOptions& options) override {
    if (options.title == "throws") throw std::runtime_error("no memory");
    return {Chooser::Zenity, {std::filesystem::path("/out") / options.suggestedName}};
  }
  std::string title;
  std::promise<std::vector<std::filesystem::path>> answer;
};

TEST(BackgroundFileDialog, AnswersOnTheDrainingThreadOneDialogAtATime) {
  TaskQueue queue;
  BlockingDialog dialog;
  BackgroundFileDialog background(dialog, queue.poster());
  std::optional<std::vector<std::filesystem::path>> picked;
  ASSERT_TRUE(
      background.open({.title = "Open"}, [&](ChooserAnswer a) { picked = std::move(a.files); }));
  EXPECT_FALSE(background.open({}, [](auto) { ADD_FAILURE() << "a second dialog opened"; }));
  EXPECT_EQ(queue.drain(), 0u);  // the interface thread goes on while the user chooses
  dialog.answer.set_value({"/models/fox.glb"});
  while (!picked) queue.drain();
  EXPECT_EQ(*picked, std::vector<std::filesystem::path>{"/models/fox.glb"});
  EXPECT_EQ(dialog.title, "Open");

  // A save dialog goes the same way, once the open one has answered.
  std::optional<ChooserAnswer> place;
  ASSERT_TRUE(background.save({.title = "Export", .suggestedName = "Fox.png"},
                              [&](ChooserAnswer a) { place = std::move(a); }));
  while (!place) queue.drain();
  EXPECT_EQ(place->chooser, Chooser::Zenity);
  EXPECT_EQ(place->files, std::vector<std::filesystem::path>{"/out/Fox.png"});

  // A dialog that throws answers as if no chooser could be shown (the interface offers its own).
  place.reset();
  LogCapture log;
  ASSERT_TRUE(background.save({.title = "throws"}, [&](ChooserAnswer a) { place = std::move(a); }));
  while (!place) queue.drain();
  EXPECT_FALSE(place->answered());
  EXPECT_TRUE(log.contains(LogLevel::Error, "The file dialog failed: no memory"));

  // Cancelled after the interface has closed its queue: the answer goes nowhere.
  FakeFileDialog cancelling;
  TaskQueue closed;
  closed.close();
  {
    BackgroundFileDialog late(cancelling, closed.poster());
    EXPECT_TRUE(late.open({}, [](auto) { ADD_FAILURE() << "answered after the close"; }));
  }  // waits for the dialog's thread
  EXPECT_EQ(closed.drain(), 0u);
}

}  // namespace
}  // namespace ombrix
