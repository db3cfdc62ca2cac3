/*
 * Small helpers for cache files: a hash and a fixed-width name identify an entry, a folder lookup
 * places it, and a write through a temporary file publishes it. Failures come back as empty values
 * or false rather than exceptions from the file operations, so a caller can carry on without a
 * cache.
 */
#include "engine/gl/CacheFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ombrix::engine::gl::cache_file {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
  // Reading bytes as unsigned stops values above 127 from sign-extending into the high bits.
  // Passing an earlier result as `hash` continues it: hashing "a" then "b" equals hashing "ab".
  for (unsigned char c : text) {
    hash ^= c;
    hash *= kFnvPrime;
  }
  return hash;
}

std::string glString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

std::filesystem::path userFolder(std::string_view leaf) {
  // A relative XDG_CACHE_HOME is ignored and HOME is tried instead.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "ombrix-viewer" / leaf;
  if (const char* home = std::getenv("HOME"); home && home[0])
    return std::filesystem::path(home) / ".cache" / "ombrix-viewer" / leaf;
  return {};
}

std::string fileName(std::uint64_t key, std::string_view extension) {
  // Sixteen digits and the terminator; key 255 gives 00000000000000ff.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
  return std::string(hex) + std::string(extension);
}

bool writeReplacing(const std::filesystem::path& path, std::span<const std::byte> header,
                    std::span<const std::byte> payload) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Staying in the same folder keeps the rename within one filesystem, and the process id keeps
  // concurrent processes apart.
  const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(temporary.c_str(), "wb"));
    // The flush brings buffered write errors to light here, because FileCloser discards the result
    // of fclose.
    const bool written =
        out && std::fwrite(header.data(), 1, header.size(), out.get()) == header.size() &&
        std::fwrite(payload.data(), 1, payload.size(), out.get()) == payload.size() &&
        std::fflush(out.get()) == 0;
    if (!written) {
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  // The block above has closed the file by now, so all its data has been handed over before the
  // name changes.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace ombrix::engine::gl::cache_file
