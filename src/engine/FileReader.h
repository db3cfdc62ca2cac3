// Reads a whole file into memory for the loaders (on their worker threads). The size is checked
// against a limit before anything is allocated, and a failed allocation is a refusal like any
// other: the caller gets a message, never an exception.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/FileBytes.h"
#include "engine/LoadProgress.h"
#include "platform/Result.h"

namespace ombrix::engine {

// `name` is how messages call the file ("Cannot read <name>: ..."). With `progress`, the bytes
// read so far are counted there and a cancel request stops the reading.
Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                const std::string& name, std::uint64_t limit,
                                                LoadProgress* progress = nullptr);

// The same into memory whose pages can be given back once the geometry no longer needs them
// (see FileBytes.h).
Result<std::shared_ptr<FileBytes>> readFileBytes(const std::filesystem::path& path,
                                                 const std::string& name, std::uint64_t limit,
                                                 LoadProgress* progress = nullptr);

}  // namespace ombrix::engine
