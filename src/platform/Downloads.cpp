/*
 * Stores bytes as files in two ways. DownloadsSaver picks the folder, cleans the name and tries
 * numbered variants until one can be created, so it leaves existing files alone.
 * writeFileReplacing() is for a path that may already exist: it fills a temporary file and then
 * renames it over the target. Both remove their unfinished file when a write fails and return the
 * system's reason in the error.
 */
#include "platform/Downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombrix {

std::string numberedName(std::string_view fileName, int n) {
  if (n == 0) return std::string(fileName);
  // Only the last dot counts, so "a.tar.gz" with n = 1 becomes "a.tar (1).gz". With no usable dot
  // the number goes at the end.
  auto dot = fileName.find_last_of('.');
  if (dot == 0 || dot == std::string_view::npos) dot = fileName.size();
  return std::string(fileName.substr(0, dot)) + " (" + std::to_string(n) + ")" +
         std::string(fileName.substr(dot));
}

std::string safeFileName(std::string_view fileName) {
  auto slash = fileName.find_last_of('/');
  std::string name(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
  // A null character would end the path early once it is passed on as a C string. It is removed
  // before the checks below, so that what is left is what they judge.
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::filesystem::path DownloadsSaver::downloadFolder() {
  if (!folder_.empty()) return folder_;
  const char* home = std::getenv("HOME");
  std::filesystem::path homePath = home && *home ? home : "/tmp";
  // A helper that fails, a relative path or the home folder itself all lead to the Downloads
  // folder under home. An empty HOME counts as unset.
  if (auto answer = launcher_.run({"xdg-user-dir", "DOWNLOAD"}); answer && answer->exitCode == 0) {
    std::string dir = answer->out;
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
    // xdg-user-dir answers the home folder itself when no download folder is configured.
    if (!dir.empty() && dir.front() == '/' && std::filesystem::path(dir) != homePath &&
        std::filesystem::path(dir) != homePath / "")
      return dir;
  }
  return homePath / "Downloads";
}

namespace {

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
    ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of zero bytes does not set errno, so one is supplied for the caller's message.
      if (w == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

Result<void> writeFileReplacing(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
  // Beside the target, so that the rename stays on one file system and is one step: the old
  // file is whole until the new one is.
  std::string temp = path.string() + ".XXXXXX";
  // mkstemp() puts the real name into `temp` itself. It creates the file readable by its owner
  // only, hence the fchmod() below.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{"Cannot write " + path.string() + ": " + std::strerror(errno)};
  std::error_code ec;
  const bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0;
  // Read now, because close() and remove() may change errno.
  const std::string why = std::strerror(errno);
  // close() stands first in the condition so that the descriptor is closed even when writing
  // failed.
  if (::close(fd) != 0 || !ok) {
    std::filesystem::remove(temp, ec);
    return Error{"Cannot write " + path.string() + ": " + (ok ? "closing failed" : why)};
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string renameWhy = std::strerror(errno);
    std::filesystem::remove(temp, ec);
    return Error{"Cannot write " + path.string() + ": " + renameWhy};
  }
  return {};
}

Result<std::filesystem::path> DownloadsSaver::reserve(std::string_view fileName) {
  // With no bytes the write loop is skipped and the new file stays empty.
  return save(fileName, {});
}

Result<std::filesystem::path> DownloadsSaver::save(std::string_view fileName,
                                                   std::span<const std::uint8_t> bytes) {
  const std::filesystem::path folder = downloadFolder();
  std::error_code ec;
  // An error here is not examined, since the open() below then fails and reports why.
  std::filesystem::create_directories(folder, ec);
  const std::string name = safeFileName(fileName);
  for (int n = 0; n < 10000; ++n) {
    const auto path = folder / numberedName(name, n);
    // O_EXCL makes "does not exist yet" and "create" one step, so a file that appears meanwhile
    // is not overwritten either.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a name already taken moves on to the next number; another error would most likely
      // repeat for each name.
      if (errno == EEXIST) continue;
      return Result<std::filesystem::path>::failure("Cannot create " + path.string() + ": " +
                                                    std::strerror(errno));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        // The partial file goes, so that it is not mistaken for a finished one and its name is
        // free again.
        std::filesystem::remove(path, ec);
        return Result<std::filesystem::path>::failure("Cannot write " + path.string() + ": " + why);
      }
      written += static_cast<std::size_t>(w);
    }
    if (::close(fd) != 0)
      return Result<std::filesystem::path>::failure("Cannot write " + path.string());
    return path;
  }
  return Result<std::filesystem::path>::failure("Too many files named " + name);
}

}  // namespace ombrix
