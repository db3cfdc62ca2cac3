/*
 * Checks that a live LogCapture receives log lines with their levels, whichever thread writes
 * them, and that captures can be nested.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace ombrix {
namespace {

TEST(LogTest, CaptureSeesLinesWithTheirLevelsFromAnyThread) {
  LogCapture capture;
  log::info("one");
  // Joining here fixes the order, so "two" is found at index 1.
  std::thread([] { log::warning("two"); }).join();
  log::error("three");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_TRUE(capture.contains(LogLevel::Error, "three"));
  EXPECT_FALSE(capture.contains(LogLevel::Info, "three"));
}

TEST(LogTest, NestedCaptureRestoresTheOuterOne) {
  LogCapture outer;
  {
    LogCapture inner;
    log::info("inner");
    EXPECT_EQ(inner.lines().size(), 1u);
  }
  log::info("outer");
  // While the inner capture lived, the outer one received nothing.
  EXPECT_EQ(outer.texts(LogLevel::Info), std::vector<std::string>{"outer"});
}

}  // namespace
}  // namespace ombrix
