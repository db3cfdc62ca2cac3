// Per-user key/value store: one text value per key, kept across runs.
// FileKeyValueStore keeps one file per key in the user's configuration folder and replaces a
// value atomically, so a crash or power loss during a write leaves the old or the new text.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Result.h"

namespace ombrix {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // The stored text, or nothing when the key holds no value (or it cannot be read).
  virtual std::optional<std::string> read(std::string_view key) = 0;
  virtual Result<void> write(std::string_view key, std::string_view text) = 0;
};

class FileKeyValueStore final : public KeyValueStore {
 public:
  // Values larger than this are treated as damaged rather than read into memory.
  static constexpr std::size_t kMaxValueBytes = 64u << 20;

  // $XDG_CONFIG_HOME/ombrix-viewer, else ~/.config/ombrix-viewer.
  static std::filesystem::path defaultDirectory();
  // Creates the folder when needed; fails when it cannot be created or written.
  static Result<std::unique_ptr<FileKeyValueStore>> open(const std::filesystem::path& directory);

  std::optional<std::string> read(std::string_view key) override;
  Result<void> write(std::string_view key, std::string_view text) override;

  const std::filesystem::path& directory() const { return directory_; }
  // Keys are plain file names: letters, digits, '-', '_' and '.', not starting with '.'.
  static bool isValidKey(std::string_view key);

 private:
  explicit FileKeyValueStore(std::filesystem::path directory) : directory_(std::move(directory)) {}
  std::filesystem::path directory_;
};

// In memory, for tests and for running without a writable home.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<std::string> read(std::string_view key) override;
  Result<void> write(std::string_view key, std::string_view text) override;
  int writeCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> values_;
  int writes_ = 0;
};

}  // namespace ombrix
