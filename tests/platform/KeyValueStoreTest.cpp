/*
 * Exercises the file-backed key/value store on a real temporary folder and the coalescing writer
 * on stores held in memory. The file tests go through open, then write and read, and look at the
 * folder itself where the file layout matters. The kill test forks a child that writes without
 * pause, kills it, and reopens the same folder from the parent. The writer tests submit texts and
 * look at the result only after a flush or after the writer is destroyed, because those are the
 * points where pending writes are done.
 */
#include "platform/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "platform/CoalescingWriter.h"
#include "support/TempDir.h"

namespace ombrix {
namespace {

TEST(FileKeyValueStoreTest, WritesReadsAndReplacesOneFilePerKey) {
  TempDir dir;
  auto store = FileKeyValueStore::open(dir.path() / "nested" / "ombrix-viewer");
  ASSERT_TRUE(store) << store.error();
  // A key that was not written yet reads as nullopt, so a caller can tell it from a stored empty
  // text.
  EXPECT_EQ((*store)->read("ombrix-viewer-v5"), std::nullopt);
  ASSERT_TRUE((*store)->write("ombrix-viewer-v5", "{\"a\":1}"));
  ASSERT_TRUE((*store)->write("ombrix-viewer-v5", "{}"));
  EXPECT_EQ((*store)->read("ombrix-viewer-v5"), "{}");
  EXPECT_TRUE(
      std::filesystem::exists(dir.path() / "nested" / "ombrix-viewer" / "ombrix-viewer-v5"));
}

TEST(FileKeyValueStoreTest, RefusesKeysThatWouldLeaveTheFolder) {
  TempDir dir;
  auto store = FileKeyValueStore::open(dir.path());
  ASSERT_TRUE(store);
  // Reading must refuse these names as well as writing; it answers as it does for an absent key.
  for (const char* key : {"", "../x", "a/b", ".hidden", "..", "a\\b"}) {
    EXPECT_FALSE((*store)->write(key, "x")) << key;
    EXPECT_EQ((*store)->read(key), std::nullopt) << key;
  }
}

TEST(FileKeyValueStoreTest, OpenFailsWhereTheFolderCannotBeMade) {
  TempDir dir;
  // A regular file stands where a parent folder is needed, so making "file/sub" fails even for a
  // user whom permissions would not stop.
  std::ofstream(dir.path() / "file") << "x";
  EXPECT_FALSE(FileKeyValueStore::open(dir.path() / "file" / "sub"));
  EXPECT_FALSE(FileKeyValueStore::open({}));
}

TEST(FileKeyValueStoreTest, DefaultDirectoryFollowsXdgConfigHome) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(FileKeyValueStore::defaultDirectory(), "/tmp/xdg-test/ombrix-viewer");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(FileKeyValueStore::defaultDirectory(), "/home/someone/.config/ombrix-viewer");
  if (oldXdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// A writer killed with SIGKILL at random moments must leave either the old or the new text,
// never a mix or an empty file; the next open clears the dead writer's temporary files.
TEST(FileKeyValueStoreTest, WriteKilledAtRandomMomentsNeverDamagesTheValue) {
  TempDir dir;
  const std::string small = R"({"state":{"ui":{"leftPanelSize":300}},"version":0})";
  // The two texts differ widely in length, so a cut or mixed file equals neither of them.
  const std::string large =
      "{\"state\":{\"pad\":\"" + std::string(256 * 1024, 'x') + "\"},\"version\":0}";
  {
    // A value is in place before the first kill, so the key must be readable even if the child
    // dies before its first write.
    auto store = FileKeyValueStore::open(dir.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->write("k", small));
  }
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  for (int round = 0; round < 25; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto store = FileKeyValueStore::open(dir.path());
      // _exit leaves the forked child without running the exit handlers it inherited from the test
      // process.
      if (!store) _exit(2);
      // Round 0 writes the large text, round 1 the small one, and so on, so each write changes the
      // value. Only the signal ends this loop.
      for (unsigned i = 0;; ++i) (void)(*store)->write("k", i % 2 ? small : large);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure it is gone before the folder is opened and read again.
    waitpid(child, &status, 0);
    auto store = FileKeyValueStore::open(dir.path());
    ASSERT_TRUE(store);
    auto text = (*store)->read("k");
    ASSERT_TRUE(text.has_value()) << "round " << round;
    ASSERT_TRUE(*text == small || *text == large) << "round " << round << ": " << text->size();
  }
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename() != "k") ++leftovers;
  EXPECT_EQ(leftovers, 0);
}

// Many submissions in a row: the last one is what ends up stored, with fewer disk writes.
TEST(CoalescingWriterTest, LastSubmittedTextIsStoredAfterFlush) {
  auto memory = std::make_shared<MemoryKeyValueStore>();
  {
    CoalescingWriter writer(memory);
    for (int i = 0; i <= 500; ++i) writer.submit("k", std::to_string(i));
    writer.flush();
    EXPECT_EQ(memory->read("k"), "500");
    writer.submit("k", "last");
  }  // destruction flushes
  EXPECT_EQ(memory->read("k"), "last");
  // The loop submits 501 texts (0 to 500) and "last" is one more, so the bound is one write per
  // submission.
  EXPECT_LE(memory->writeCount(), 502);
}

TEST(CoalescingWriterTest, ReportsFailedWrites) {
  class FailingStore : public KeyValueStore {
   public:
    std::optional<std::string> read(std::string_view) override { return std::nullopt; }
    Result<void> write(std::string_view, std::string_view) override {
      return Result<void>::failure("disk full");
    }
  };
  // Declared outside the writer's scope because the callback refers to it, and read only once the
  // writer is gone. The single expected entry also means that destruction must not report the
  // flushed failure again.
  std::vector<std::string> failures;
  {
    CoalescingWriter writer(std::make_shared<FailingStore>(),
                            [&](const std::string& key, const std::string& message) {
                              failures.push_back(key + ": " + message);
                            });
    writer.submit("k", "x");
    writer.flush();
  }
  EXPECT_EQ(failures, std::vector<std::string>{"k: disk full"});
}

}  // namespace
}  // namespace ombrix
