/*
 * Reads a regular file into storage that a callback allocates, either a vector or a FileBytes. The
 * open descriptor is examined before anything is allocated, then a loop fills the storage slice by
 * slice, reporting progress and watching for a cancel. The two public functions differ just in
 * that callback. Failures come back as an Error that names the file, except a cancel, which
 * carries kLoadCancelled.
 */
#include "engine/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/AllocationFaults.h"
#include "platform/FileDescriptor.h"

namespace ombrix::engine {
namespace {

// Opens, checks and reads the file into the storage `make(size)` gives (a span of `size` bytes
// inside `Storage`, or an error).
template <class Storage, class Make>
Result<Storage> readInto(const std::filesystem::path& path, const std::string& name,
                         std::uint64_t limit, LoadProgress* progress, Make make) {
  // O_NONBLOCK: a pipe or device under a model's name must not keep the reader waiting.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  // Asked of the open descriptor, not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
    return Error{"Cannot read " + name + ": " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return Error{"Cannot read " + name + ": it is a folder"};
  if (!S_ISREG(st.st_mode)) return Error{"Cannot read " + name + ": it is not a regular file"};
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit)
    return Error{"Cannot read " + name + ": the file is larger than " +
                 std::to_string(limit >> 20) + " MB"};
  Storage storage{};
  std::uint8_t* bytes = nullptr;
  try {
    beforeAllocation(AllocationSite::FileBytes, size);
    bytes = make(storage, static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
  }
  // An empty file may leave the pointer null, which is no error; for a larger one, null means that
  // the allocation threw or returned nothing.
  if (!bytes && size > 0) return Error{"Cannot read " + name + ": out of memory"};
  // In slices, so a large file shows its progress and can be cancelled while it is read.
  constexpr std::uint64_t kSlice = std::uint64_t{8} << 20;
  if (progress) progress->enter(LoadProgress::Phase::Reading, size);
  for (std::uint64_t at = 0; at < size;) {
    if (progress && progress->cancelled) return Error{kLoadCancelled};
    // A 20 MB file takes slices of 8, 8 and 4 MB; a short read just moves the position on by what
    // came.
    const std::uint64_t n = std::min(kSlice, size - at);
    const ssize_t got = ::read(fd.get(), bytes + at, static_cast<std::size_t>(n));
    // A signal interrupted the call before it read anything, so the same slice is tried again.
    if (got < 0 && errno == EINTR) continue;
    // An end before the size measured at the start means the file shrank; bytes appended since
    // then are not read.
    if (got <= 0) return Error{"Cannot read " + name + ": the file changed while it was read"};
    at += static_cast<std::uint64_t>(got);
    if (progress) progress->done = at;
  }
  return storage;
}

}  // namespace

Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                const std::string& name, std::uint64_t limit,
                                                LoadProgress* progress) {
  return readInto<std::vector<std::uint8_t>>(path, name, limit, progress,
                                             [](std::vector<std::uint8_t>& v, std::size_t size) {
                                               v.resize(size);
                                               return v.data();
                                             });
}

Result<std::shared_ptr<FileBytes>> readFileBytes(const std::filesystem::path& path,
                                                 const std::string& name, std::uint64_t limit,
                                                 LoadProgress* progress) {
  return readInto<std::shared_ptr<FileBytes>>(path, name, limit, progress,
                                              [](std::shared_ptr<FileBytes>& f, std::size_t size) {
                                                f = FileBytes::allocate(size);
                                                // FileBytes::allocate reports failure by null, which
                                                // readInto turns into the out of memory message.
                                                return f ? f->writable().data() : nullptr;
                                              });
}

}  // namespace ombrix::engine
