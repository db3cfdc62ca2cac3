#include "platform/ListenerList.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/fakes/FakeWindows.h"

namespace ombrix {
namespace {

TEST(ListenerList, NotifiesInOrderUntilEachSubscriptionEnds) {
  ListenerList<int, int> list;
  std::vector<std::string> heard;
  auto a = list.add([&](int w, int h) { heard.push_back("a" + std::to_string(w * h)); });
  auto b = list.add([&](int w, int h) { heard.push_back("b" + std::to_string(w + h)); });
  EXPECT_EQ(list.notify(2, 3), 2);
  a.reset();
  EXPECT_EQ(list.notify(4, 5), 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"a6", "b5", "b9"}));
  { Subscription moved = std::move(b); }  // the moved-to handle ends it
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.notify(1, 1), 0);
}

TEST(ListenerList, ListenersMayEndAndAddSubscriptionsWhileNotified) {
  ListenerList<> list;
  int first = 0, second = 0, late = 0;
  Subscription s2, added;
  auto s1 = list.add([&] {
    ++first;
    s2.reset();  // ends the next listener before it is reached
    if (!added.active()) added = list.add([&] { ++late; });
  });
  s2 = list.add([&] { ++second; });
  EXPECT_EQ(list.notify(), 1);
  EXPECT_EQ(late, 0);  // added during the notification: hears the next one
  EXPECT_EQ(list.notify(), 2);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(late, 1);
}

// Under AddressSanitizer a handle that reached into a destroyed source, or a source that
// reached into a destroyed handle, fails here.
TEST(ListenerList, SourceAndSubscriptionMayBeDestroyedInEitherOrder) {
  {
    std::vector<std::string> journal;
    auto window = std::make_unique<FakeWindowControl>("main", journal);
    int heard = 0;
    auto subscription = window->onResized([&](int, int) { ++heard; });
    window->resize(10, 10);
    window.reset();  // the window goes first
    subscription.reset();
    EXPECT_EQ(heard, 1);
  }
  {
    std::vector<std::string> journal;
    FakeWindowControl window("main", journal);
    std::optional<Subscription> subscription = window.onResized([](int, int) {});
    EXPECT_EQ(window.resizeListeners(), 1u);
    subscription.reset();  // the subscription goes first
    EXPECT_EQ(window.resizeListeners(), 0u);
    window.resize(10, 10);
  }
  // A listener may destroy the very list that is notifying it.
  auto list = std::make_unique<ListenerList<>>();
  int after = 0;
  auto a = list->add([&] { list.reset(); });
  auto b = list->add([&] { ++after; });
  list->notify();
  EXPECT_FALSE(list);
  EXPECT_EQ(after, 1);  // the notification in progress finishes with its snapshot
}

}  // namespace
}  // namespace ombrix
