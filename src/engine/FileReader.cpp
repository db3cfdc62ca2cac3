#include "engine/FileReader.h"

#include <fstream>
#include <new>

#include "engine/AllocationFaults.h"

namespace ombrix::engine {

Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                const std::string& name, std::uint64_t limit) {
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
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (static_cast<std::uint64_t>(in.gcount()) != size)
    return Error{"Cannot read " + name + ": the file changed while it was read"};
  return bytes;
}

}  // namespace ombrix::engine
