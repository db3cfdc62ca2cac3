#include "engine/FileReader.h"

#include <algorithm>
#include <fstream>
#include <new>

#include "engine/AllocationFaults.h"

namespace ombrix::engine {

Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                const std::string& name, std::uint64_t limit,
                                                LoadProgress* progress) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Error{"Cannot read " + name + ": " + ec.message()};
  if (size > limit)
    return Error{"Cannot read " + name + ": the file is larger than " +
                 std::to_string(limit >> 20) + " MB"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"Cannot read " + name};
  std::vector<std::uint8_t> bytes;
  try {
    beforeAllocation(AllocationSite::FileBytes, size);
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return Error{"Cannot read " + name + ": out of memory"};
  }
  // In slices, so a large file shows its progress and can be cancelled while it is read.
  constexpr std::uint64_t kSlice = std::uint64_t{8} << 20;
  if (progress) progress->enter(LoadProgress::Phase::Reading, size);
  for (std::uint64_t at = 0; at < size;) {
    if (progress && progress->cancelled) return Error{kLoadCancelled};
    const std::uint64_t n = std::min(kSlice, size - at);
    in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(n));
    if (static_cast<std::uint64_t>(in.gcount()) != n)
      return Error{"Cannot read " + name + ": the file changed while it was read"};
    at += n;
    if (progress) progress->done = at;
  }
  return bytes;
}

}  // namespace ombrix::engine
