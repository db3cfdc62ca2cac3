/*
 * Keeps text values under short keys, either as one file each in a folder or as a list in memory.
 * open() prepares the folder and clears leftovers before it hands out a file store. Its read() and
 * write() check the key first, since the key becomes the file name as it stands. Temporary names
 * start with a dot, which no valid key does, so a value and a half-written file never share a
 * name.
 */
#include "platform/KeyValueStore.h"
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ombrix {
namespace {

std::string errnoText() {
  return std::strerror(errno);
}

// write() may take only part of the text, so the loop goes on where it stopped: of 10 bytes with 4
// taken, 6 are left. An interrupting signal is no failure. Empty text writes nothing and succeeds.
bool writeAll(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A write killed half-way leaves its temporary file behind (the value itself is intact). Remove
// those whose writer is gone; a live process may be writing its own right now.
void removeStaleTemporaries(const std::filesystem::path& directory) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 2 || name[0] != '.') continue;
    auto at = name.find(".tmp.");
    if (at == std::string::npos) continue;
    const char* pidText = name.c_str() + at + 5;
    char* end = nullptr;
    // For ".layout.tmp.4711.0" this reads 4711 and stops at the dot before the counter. A name
    // that does not parse this way is left alone.
    long pid = std::strtol(pidText, &end, 10);
    if (end == pidText || *end != '.' || pid <= 0) continue;
    // Signal 0 only tests whether the process exists. Failure with EPERM means it runs under
    // another user, so only ESRCH allows the removal.
    if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

// A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME; with neither, the empty
// path makes open() fail.
std::filesystem::path FileKeyValueStore::defaultDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "ombrix-viewer";
  if (const char* home = std::getenv("HOME"); home && home[0])
    return std::filesystem::path(home) / ".config" / "ombrix-viewer";
  return {};
}

Result<std::unique_ptr<FileKeyValueStore>> FileKeyValueStore::open(
    const std::filesystem::path& directory) {
  if (directory.empty()) return Error{"no configuration folder (HOME is not set)"};
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) return Error{"cannot create " + directory.string() + ": " + ec.message()};
  if (!std::filesystem::is_directory(directory, ec))
    return Error{directory.string() + " is not a folder"};
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    return Error{"cannot write to " + directory.string() + ": " + errnoText()};
  removeStaleTemporaries(directory);
  return std::unique_ptr<FileKeyValueStore>(new FileKeyValueStore(directory));
}

// The limit of 200 leaves room for what write() adds around the key within the usual 255-byte
// limit on file names. Without slashes or a leading dot, a key cannot lead out of the folder.
bool FileKeyValueStore::isValidKey(std::string_view key) {
  if (key.empty() || key.size() > 200 || key.front() == '.') return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

std::optional<std::string> FileKeyValueStore::read(std::string_view key) {
  if (!isValidKey(key)) return std::nullopt;
  const auto path = directory_ / std::string(key);
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxValueBytes) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked again while reading, because the file may have grown since fstat().
    if (text.size() + static_cast<std::size_t>(n) > kMaxValueBytes) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

Result<void> FileKeyValueStore::write(std::string_view key, std::string_view text) {
  if (!isValidKey(key)) return Error{"invalid key"};
  // Shared by all stores in the process, so that two threads writing the same key get different
  // temporary names.
  static std::atomic<unsigned> counter{0};
  const auto target = directory_ / std::string(key);
  const auto temp = directory_ / ("." + std::string(key) + ".tmp." + std::to_string(::getpid()) +
                                  "." + std::to_string(counter++));

  // Write a new file beside the old one, make it durable, then rename it over the old one and
  // make the rename durable. Readers see the old text or the new one, never a mix.
  FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) return Error{"cannot create " + temp.string() + ": " + errnoText()};
  auto fail = [&](const std::string& what) -> Result<void> {
    // The message is built first because close() and unlink() may change errno.
    std::string message = what + ": " + errnoText();
    ::close(fd.release());
    ::unlink(temp.c_str());
    return Error{message};
  };
  if (!writeAll(fd.get(), text)) return fail("cannot write " + temp.string());
  if (::fsync(fd.get()) != 0) return fail("cannot flush " + temp.string());
  if (::close(fd.release()) != 0) {
    ::unlink(temp.c_str());
    return Error{"cannot close " + temp.string() + ": " + errnoText()};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    std::string message = "cannot replace " + target.string() + ": " + errnoText();
    ::unlink(temp.c_str());
    return Error{message};
  }
  // The new value is already in place here, so failing to open or flush the folder does not fail
  // the write.
  FileDescriptor dir(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

std::optional<std::string> MemoryKeyValueStore::read(std::string_view key) {
  std::lock_guard lock(mutex_);
  for (const auto& [k, v] : values_)
    if (k == key) return v;
  return std::nullopt;
}

int MemoryKeyValueStore::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

// Counts each call, including one that replaces a value. Keys are not checked here, unlike in the
// file store.
Result<void> MemoryKeyValueStore::write(std::string_view key, std::string_view text) {
  std::lock_guard lock(mutex_);
  ++writes_;
  for (auto& [k, v] : values_)
    if (k == key) {
      v = text;
      return {};
    }
  values_.emplace_back(std::string(key), std::string(text));
  return {};
}

}  // namespace ombrix
