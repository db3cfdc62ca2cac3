/*
 * Checks that the bus calls the listeners of a name in the order they subscribed, and that a
 * subscription lasts only as long as its handle. emit returns how many listeners it reached. The
 * payload travels as a std::any, so sender and listener must agree on its exact type.
 */
#include "platform/EventBus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ombrix {
namespace {

TEST(EventBusTest, DeliversToEveryListenerOfTheNameInOrderWithPayload) {
  EventBus bus;
  std::vector<std::string> heard;
  auto a = bus.subscribe("openFile", [&](const std::any& p) {
    heard.push_back("a:" + std::any_cast<std::string>(p));
  });
  auto b = bus.subscribe("openFile", [&](const std::any& p) {
    heard.push_back("b:" + std::any_cast<std::string>(p));
  });
  auto other = bus.subscribe("reloadModel", [&](const std::any& p) {
    heard.push_back(p.has_value() ? "reload with payload" : "reload");
  });
  EXPECT_EQ(bus.emit("openFile", std::string("x.glb")), 2);
  EXPECT_EQ(bus.emit("reloadModel"), 1);
  EXPECT_EQ(bus.emit("takeScreenshot"), 0);  // nobody listens: dropped
  EXPECT_EQ(heard, (std::vector<std::string>{"a:x.glb", "b:x.glb", "reload"}));
}

TEST(EventBusTest, HandleEndsSubscriptionEvenFromInsideAListener) {
  EventBus bus;
  int first = 0, second = 0;
  // Declared before the first listener, which captures it by reference, but filled after it, so
  // that its own listener comes second in the order.
  Subscription s2;
  auto s1 = bus.subscribe("e", [&](const std::any&) {
    ++first;
    s2.reset();  // ends the next listener before it is reached
  });
  s2 = bus.subscribe("e", [&](const std::any&) { ++second; });
  bus.emit("e");
  bus.emit("e");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  s1.reset();
  EXPECT_EQ(bus.emit("e"), 0);
}

TEST(EventBusTest, HandleOutlivingTheBusIsHarmless) {
  Subscription s;
  {
    EventBus bus;
    s = bus.subscribe("e", [](const std::any&) {});
  }
  // The bus is already destroyed here, so the handle must not reach into it.
  s.reset();
  EXPECT_FALSE(s.active());
}

}  // namespace
}  // namespace ombrix
