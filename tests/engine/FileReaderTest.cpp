#include "engine/FileReader.h"

#include <gtest/gtest.h>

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
