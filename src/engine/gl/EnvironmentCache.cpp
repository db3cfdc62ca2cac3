/*
 * Moves texture levels between the GPU and one file per key. load and store walk the same list of
 * levels, so the caller has to pass both the same levels in the same order. The folder and the
 * counters sit behind one mutex, which is held only for short accesses and not during file or GL
 * work. Both functions leave the last texture bound and expect a current GL context.
 */
#include "engine/gl/EnvironmentCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gl/CacheFile.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

// Shared by the static methods. The mutex is not recursive, so folder() and the refuse helper in
// load must not be called with it held.
struct CacheState {
  std::mutex mutex;
  std::filesystem::path folder;
  EnvironmentCache::Counts counts;
};

CacheState& state() {
  static CacheState s;
  return s;
}

using cache_file::fnv1a;
using cache_file::glString;
using cache_file::kFnvBasis;
using cache_file::kFnvPrime;

// Eight bytes a step: the texels are megabytes, read at every start.
std::uint64_t hashTexels(const std::uint8_t* data, std::size_t size, std::uint64_t hash) {
  // Splitting the data over several calls gives the same hash only if every piece but the last is
  // a multiple of eight bytes. load hashes level by level and store hashes everything at once;
  // they agree because an RGBA level has eight bytes a texel. An RG level has four, so one with an
  // odd size may only come last.
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    // Copied rather than cast, because the data need not be aligned for a 64-bit read.
    std::memcpy(&word, data + i, 8);
    hash = (hash ^ word) * kFnvPrime;
  }
  // The tail goes byte by byte: 20 bytes make two words and four single bytes.
  for (; i < size; ++i) hash = (hash ^ data[i]) * kFnvPrime;
  return hash;
}

// File layout: magic, the key it was written for, the texels' length and hash, then the texels
// of every level in the order given.
constexpr char kMagic[8] = {'O', 'M', 'B', 'X', 'E', 'N', 'V', '1'};
// Read and written as raw memory, 32 bytes without padding, in the machine's own byte order.
struct FileHeader {
  char magic[8];
  std::uint64_t key;
  std::uint64_t length;
  std::uint64_t hash;
};

// The 2 is the size of a half float: a 16 x 16 level with four channels takes 2048 bytes.
std::size_t levelBytes(const CachedLevel& l) {
  return static_cast<std::size_t>(l.size) * static_cast<std::size_t>(l.size) *
         static_cast<std::size_t>(l.channels) * 2;
}

GLenum formatOf(const CachedLevel& l) {
  return l.channels == 2 ? GL_RG : GL_RGBA;
}

void bind(const CachedLevel& l) {
  // A single cube face cannot be bound, so its whole cube is; the upload and read-back calls then
  // name the face.
  glBindTexture(l.target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, l.texture);
}

std::filesystem::path fileFor(std::uint64_t key) {
  std::filesystem::path folder = EnvironmentCache::folder();
  if (folder.empty()) return {};
  return folder / cache_file::fileName(key, ".env");
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void EnvironmentCache::setFolder(std::filesystem::path folder) {
  std::lock_guard lock(state().mutex);
  state().folder = std::move(folder);
}

std::filesystem::path EnvironmentCache::folder() {
  std::lock_guard lock(state().mutex);
  return state().folder;
}

std::filesystem::path EnvironmentCache::userFolder() {
  return cache_file::userFolder("environments");
}

EnvironmentCache::Counts EnvironmentCache::counts() {
  std::lock_guard lock(state().mutex);
  return state().counts;
}

std::uint64_t EnvironmentCache::key(std::string_view name,
                                    std::span<const std::string_view> parts) {
  // The magic seeds the hash, so changing it also changes every key and leaves older files unused.
  std::uint64_t key = fnv1a(std::string_view(kMagic, sizeof kMagic), kFnvBasis);
  const std::string vendor = glString(GL_VENDOR), renderer = glString(GL_RENDERER),
                    version = glString(GL_VERSION);
  for (std::string_view part :
       {std::string_view(vendor), std::string_view(renderer), std::string_view(version), name}) {
    // A zero byte ahead of each part keeps "ab", "c" apart from "a", "bc". The length is given
    // because the literal would otherwise read as an empty string.
    key = fnv1a(std::string_view("\0", 1), key);
    key = fnv1a(part, key);
  }
  for (std::string_view part : parts) {
    key = fnv1a(std::string_view("\0", 1), key);
    key = fnv1a(part, key);
  }
  return key;
}

bool EnvironmentCache::load(std::uint64_t key, std::span<const CachedLevel> levels) {
  const std::filesystem::path path = fileFor(key);
  if (path.empty()) return false;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  auto refuse = [&](const char* why) {
    log::info("Environment cache file " + path.filename().string() + " is ignored: " + why);
    std::lock_guard lock(state().mutex);
    ++state().counts.refused;
    return false;
  };
  std::size_t expected = 0, largest = 0;
  for (const CachedLevel& l : levels) {
    expected += levelBytes(l);
    largest = std::max(largest, levelBytes(l));
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Checked before any texture is touched, so a truncated file is normally refused with the
  // textures unchanged.
  if (ec || size != sizeof(FileHeader) + expected) return refuse("the length does not match");
  FileHeader header{};
  if (std::fread(&header, sizeof header, 1, file.get()) != 1) return refuse("too short");
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return refuse("not an environment");
  if (header.key != key) return refuse("made for another driver or other maps");
  if (header.length != expected) return refuse("the length does not match");

  // One level at a time through one buffer: the file's pages are touched once, not copied whole.
  std::vector<std::uint8_t> buffer(largest);
  std::uint64_t hash = kFnvBasis;
  // The file's rows follow each other without padding. Each way out after this point restores the
  // default of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const CachedLevel& l : levels) {
    const std::size_t bytes = levelBytes(l);
    if (std::fread(buffer.data(), 1, bytes, file.get()) != bytes) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      return refuse("too short");
    }
    hash = hashTexels(buffer.data(), bytes, hash);
    bind(l);
    glTexSubImage2D(l.target, l.level, 0, 0, l.size, l.size, formatOf(l), GL_HALF_FLOAT,
                    buffer.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The hash is complete only after the last level, when the texels are already in the textures.
  // After a refusal here the caller has to fill all the levels again.
  if (hash != header.hash) return refuse("damaged");
  std::lock_guard lock(state().mutex);
  ++state().counts.loaded;
  return true;
}

void EnvironmentCache::store(std::uint64_t key, std::span<const CachedLevel> levels) {
  const std::filesystem::path path = fileFor(key);
  if (path.empty()) return;
  std::size_t total = 0;
  for (const CachedLevel& l : levels) total += levelBytes(l);
  std::vector<std::uint8_t> texels(total);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::size_t at = 0;
  for (const CachedLevel& l : levels) {
    bind(l);
    // Waits until the GPU has finished drawing the level, then copies it behind the previous one.
    glGetTexImage(l.target, l.level, formatOf(l), GL_HALF_FLOAT, texels.data() + at);
    at += levelBytes(l);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Any GL error still pending ends the store, so texels that may not have been read back never
  // reach a file.
  if (glGetError() != GL_NO_ERROR) return;

  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.key = key;
  header.length = total;
  header.hash = hashTexels(texels.data(), texels.size(), kFnvBasis);
  if (!cache_file::writeReplacing(path, std::as_bytes(std::span(&header, 1)),
                                  std::as_bytes(std::span(texels))))
    return;
  std::lock_guard lock(state().mutex);
  ++state().counts.stored;
}

}  // namespace ombrix::engine::gl
