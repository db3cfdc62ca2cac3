/*
 * Checks three parts of the host's start-up: the thread that runs the context work, the built
 * application context, and the validation of update settings. The thread test looks at the thread
 * from inside the work it runs; the settings test damages copies of a valid configuration one at a
 * time.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "host/AppContext.h"
#include "host/ContextThread.h"
#include "host/WindowTable.h"

namespace ombrix::host {
namespace {

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::thread::id caller = std::this_thread::get_id(), worker;
  std::size_t stack = 0;
  char name[16] = {};
  // The work writes to locals by reference and they are read right after the call, so the call
  // must not return before the work has ended.
  ASSERT_TRUE(runOnContextThread("ombrix-context-builder", [&] {
    worker = std::this_thread::get_id();
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  }));
  EXPECT_NE(worker, caller);
  EXPECT_GE(stack, kContextStackBytes);
  // Linux thread names hold 15 characters plus the terminator, so the longer name asked for
  // arrives cut.
  EXPECT_STREQ(name, "ombrix-context-");

  // A stack size the system refuses means no thread and no work.
  bool ran = false;
  EXPECT_FALSE(runOnContextThread(
      "x", [&] { ran = true; }, 1));
  EXPECT_FALSE(ran);
}

TEST(AppContext, TheBuildIsConsistent) {
  auto context = buildAppContext(resources::embeddedResources());
  ASSERT_TRUE(context) << context.error();
  ASSERT_EQ(context->windows.size(), 2u);
  EXPECT_EQ(context->windows[0].label, "main");
  EXPECT_EQ(context->windows[1].label, "splash");
  ASSERT_EQ(context->update.endpoints.size(), 1u);
  // Only the path is compared, and the placeholders must still be in it unfilled.
  EXPECT_TRUE(context->update.endpoints[0].ends_with(
      "/api/update/{{target}}/{{arch}}/{{current_version}}"));
  EXPECT_EQ(context->update.pubkey.size(), 152u);
  EXPECT_EQ(context->update.windowsInstallMode, "passive");
  EXPECT_FALSE(context->update.dangerousInsecureTransport);
}

TEST(UpdateConfig, RejectsMalformedSettings) {
  UpdateConfig good = buildUpdateConfig();
  // The untouched settings must pass, or the refusals below would say nothing about the changes.
  ASSERT_TRUE(validateUpdateConfig(good));
  struct Case {
    const char* why;
    UpdateConfig config;
  };
  auto with = [&](auto change) {
    UpdateConfig c = good;
    change(c);
    return c;
  };
  // Cutting the key to 148 characters keeps a multiple of four, so its length alone does not make
  // it bad base64. The id row swaps in another base64 letter, and the condition makes sure the
  // character really changes.
  const Case cases[] = {
      {"plain http", with([](UpdateConfig& c) { c.endpoints = {"http://x/api"}; })},
      {"no endpoint", with([](UpdateConfig& c) { c.endpoints.clear(); })},
      {"not base64", with([](UpdateConfig& c) { c.pubkey[10] = '*'; })},
      {"truncated", with([](UpdateConfig& c) { c.pubkey.resize(148); })},
      // "...public key 0DEAD..." with one digit of the comment's key id changed
      {"id mismatch",
       with([](UpdateConfig& c) { c.pubkey[54] = c.pubkey[54] == 'A' ? 'B' : 'A'; })},
  };
  for (const auto& c : cases) EXPECT_FALSE(validateUpdateConfig(c.config)) << c.why;
}

}  // namespace
}  // namespace ombrix::host
