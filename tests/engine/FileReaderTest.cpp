#include "engine/FileReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/FileBytes.h"
#include "engine/InjectedFaults.h"
#include "engine/ModelLoader.h"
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

// Another program rewriting the file while it is read (an exporter saving over it): the size
// checked first no longer holds, and both readers refuse instead of keeping a short file.
std::filesystem::path truncating;
void truncateOnAllocation(AllocationSite site, std::uint64_t) {
  if (site == AllocationSite::FileBytes) std::filesystem::resize_file(truncating, 5);
}

TEST(FileReader, AFileCutShortWhileItIsReadIsRefused) {
  TempDir dir;
  truncating = dir.path() / "cut.glb";
  for (int reader = 0; reader < 2; ++reader) {
    std::ofstream(truncating, std::ios::binary) << std::string(100000, 'x');
    ScopedAllocationHook cut(truncateOnAllocation);
    const std::string error = reader == 0 ? readWholeFile(truncating, "cut.glb", 1 << 20).error()
                                          : readFileBytes(truncating, "cut.glb", 1 << 20).error();
    EXPECT_EQ(error, "Cannot read cut.glb: the file changed while it was read") << reader;
  }
}

// Pages go back only once no kept range touches them, and read as zeros afterwards.
TEST(FileBytes, GivesBackThePagesNoKeptRangeTouches) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  auto bytes = FileBytes::allocate(6 * page);
  ASSERT_TRUE(bytes);
  std::uint8_t* p = bytes->writable().data();
  std::fill(p, p + 6 * page, std::uint8_t{7});
  const std::uint8_t* a = p + 100;            // pages 0 and 1
  const std::uint8_t* b = p + 2 * page + 10;  // pages 2 and 3
  const std::uint8_t* c = p + page + 50;      // page 1, beside a
  bytes->keep(a, page + 10);
  bytes->keep(b, page);
  bytes->keep(c, 10);
  bytes->keep(b, page);             // a second geometry using the same array
  bytes->keep(p + 100 * page, 10);  // outside: ignored
  bytes->dropUnkept();
  EXPECT_EQ(bytes->droppedBytes(), 2 * page);  // pages 4 and 5
  EXPECT_EQ(p[4 * page], 0);
  EXPECT_EQ(p[6 * page - 1], 0);
  EXPECT_EQ(p[3 * page], 7);

  bytes->drop(a, page + 10);  // page 1 stays for c
  EXPECT_EQ(bytes->droppedBytes(), 3 * page);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[page], 7);
  bytes->drop(b, page);  // still kept once
  EXPECT_EQ(bytes->droppedBytes(), 3 * page);
  bytes->drop(b, page);
  bytes->drop(b, page);  // one drop too many changes nothing
  EXPECT_EQ(bytes->droppedBytes(), 5 * page);
  EXPECT_EQ(p[3 * page], 0);
  EXPECT_EQ(p[page + 50], 7);
}

// A .glb read from disk keeps only what its geometry refers to: the same model as from the bytes
// in memory, with the images' encoded bytes and the JSON given back.
TEST(FileBytes, ALoadedFileKeepsOnlyWhatItsGeometryReads) {
  const auto path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / "DamagedHelmet.glb";
  ImportOptions options;
  options.decodeImages = false;
  auto fromDisk = loadModelFile({"DamagedHelmet.glb", path, nullptr}, 1 << 30, options);
  ASSERT_TRUE(fromDisk) << fromDisk.error();
  auto inMemory = readWholeFile(path, "DamagedHelmet.glb", 1 << 30);
  ASSERT_TRUE(inMemory);
  auto fromMemory = loadModelFile(
      {"DamagedHelmet.glb", {}, std::make_shared<const std::vector<std::uint8_t>>(*inMemory)},
      1 << 30, options);
  ASSERT_TRUE(fromMemory) << fromMemory.error();

  const Model& disk = fromDisk->model;
  ASSERT_TRUE(disk.fileBytes);
  EXPECT_FALSE(fromMemory->model.fileBytes);
  EXPECT_EQ(fromDisk->fileSize, inMemory->size());
  std::uint64_t referred = 0;
  ASSERT_EQ(disk.geometries.size(), fromMemory->model.geometries.size());
  for (std::size_t i = 0; i < disk.geometries.size(); ++i) {
    const Geometry& d = disk.geometries[i];
    const Geometry& m = fromMemory->model.geometries[i];
    EXPECT_TRUE(d.positions.refers());
    EXPECT_TRUE(disk.fileBytes->holds(d.positions.data(), d.positions.size() * 12));
    referred += d.positions.size() * 12 + d.normals.size() * 12 + d.uv0.size() * 8;
    EXPECT_EQ(d.positions, m.positions.toVector());
    EXPECT_EQ(d.normals, m.normals.toVector());
    EXPECT_EQ(d.uv0, m.uv0.toVector());
    EXPECT_EQ(d.indices, m.indices.toVector());
  }
  // Five images of several MB: all of that goes; what the geometry reads (and the pages it
  // shares) stays.
  const std::uint64_t size = disk.fileBytes->bytes().size();
  EXPECT_GT(disk.fileBytes->droppedBytes(), size / 2);
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_LE(disk.fileBytes->droppedBytes(), size + page - referred);  // the last page whole
}

}  // namespace
}  // namespace ombrix::engine
