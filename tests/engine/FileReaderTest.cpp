#include "engine/FileReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/InjectedFaults.h"
#include "support/TempDir.h"

namespace ombrix::engine {
namespace {

TEST(FileReader, ReadsWholeFilesAndRefusesWhatItCannotHold) {
  TempDir dir;
  const auto path = dir.path() / "f.bin";
  std::ofstream(path, std::ios::binary) << "glTF1234";

  auto bytes = readWholeFile(path, "f.bin", 8);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "glTF1234");

  auto large = readWholeFile(path, "f.bin", 7);
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.error().rfind("Cannot read f.bin: the file is larger than ", 0), 0u)
      << large.error();

  auto missing = readWholeFile(dir.path() / "gone.bin", "gone.bin", 8);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Cannot read gone.bin: ", 0), 0u) << missing.error();

  // Neither waits on a pipe nor reads a folder under a model's name.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.glb").c_str(), 0600), 0);
  auto pipe = readWholeFile(dir.path() / "pipe.glb", "pipe.glb", 8);
  ASSERT_FALSE(pipe.ok());
  EXPECT_EQ(pipe.error(), "Cannot read pipe.glb: it is not a regular file");
  std::filesystem::create_directory(dir.path() / "folder.glb");
  auto folder = readWholeFile(dir.path() / "folder.glb", "folder.glb", 8);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Cannot read folder.glb: it is a folder");

  {
    ScopedAllocationHook fault(test::outOfMemoryAt<AllocationSite::FileBytes>);
    auto failed = readWholeFile(path, "f.bin", 8);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Cannot read f.bin: out of memory");
  }
  EXPECT_TRUE(readWholeFile(path, "f.bin", 8).ok());  // the hook is gone with its scope
}

}  // namespace
}  // namespace ombrix::engine
