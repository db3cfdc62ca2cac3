/*
 * Turns the URIs a model file writes into file contents, or into a status and a message.
 * relativePathOf judges the text alone: it rejects schemes, absolute paths and a climbing "..",
 * and hands back a normalised relative path. FolderResolver then checks what that path is on disk,
 * following links before it compares folders, and reads the file under a byte limit shared by all
 * its reads. MemoryResolver uses the same normalised path as a map key. Both keep a running byte
 * count that grows only when a read succeeds.
 */
#include "engine/ResourceResolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "engine/AllocationFaults.h"
#include "platform/FileDescriptor.h"
#include "platform/PercentEncoding.h"

namespace ombrix::engine {
namespace {

std::string quote(std::string_view uri) {
  std::string out = "\"";
  out += uri.substr(0, 200);
  if (uri.size() > 200) out += "...";
  return out + "\"";
}

Resource refused(std::string_view uri, const std::string& why) {
  return {Resource::Status::Refused, {}, quote(uri) + " " + why + "; it is not read"};
}

bool startsWithScheme(std::string_view uri, std::string& scheme) {
  // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  std::size_t i = 0;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (uri.empty() || !alpha(uri[0])) return false;
  while (i < uri.size() && (alpha(uri[i]) || (uri[i] >= '0' && uri[i] <= '9') || uri[i] == '+' ||
                            uri[i] == '-' || uri[i] == '.'))
    ++i;
  if (i >= uri.size() || uri[i] != ':') return false;
  scheme.clear();
  // Setting bit 0x20 lowers A-Z. Digits, "+", "-" and "." already have that bit set, so "HTTP"
  // becomes "http" while "x-1" stays as it is.
  for (char c : uri.substr(0, i)) scheme.push_back(static_cast<char>(c | 0x20));
  return true;
}

}  // namespace

RelativePath relativePathOf(std::string_view uri) {
  RelativePath out;
  std::string scheme;
  if (startsWithScheme(uri, scheme)) {
    if (scheme == "http" || scheme == "https") {
      out.remote = true;
      out.error = quote(uri) + " is a remote file, which is never downloaded";
    } else if (scheme.size() == 1) {
      out.error = quote(uri) + " is an absolute path";  // a drive letter
    } else {
      out.error = quote(uri) + " uses the " + scheme + ": scheme, which is not read";
    }
    return out;
  }
  // Decoding comes before the path checks, so an escaped dot or separator counts as a plain one:
  // "%2e%2e/a" is judged as "../a".
  const std::string decoded = percentDecode(uri);
  // A NUL would end the path early in calls that take a C string, such as open, so the file opened
  // would not be the one checked.
  if (decoded.find('\0') != std::string::npos) {
    out.error = quote(uri) + " holds a NUL byte";
    return out;
  }
  if (decoded.empty()) {
    out.error = "An empty URI";
    return out;
  }
  if (decoded[0] == '/' || decoded[0] == '\\') {
    out.error = quote(uri) + " is an absolute path";
    return out;
  }
  // Files written on Windows may separate folders with backslashes.
  std::vector<std::string> parts;
  // "a/./b//../c.png" gives a, then b, which ".." removes again, then c.png: the path is
  // "a/c.png". "a/../../x" is refused at the second "..", when no part is left to remove, even if
  // later parts would lead back inside.
  std::size_t begin = 0;
  while (begin <= decoded.size()) {
    std::size_t end = decoded.find_first_of("/\\", begin);
    if (end == std::string::npos) end = decoded.size();
    const std::string part = decoded.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      out.error = quote(uri) + " leaves the model's folder";
      return out;
    } else {
      parts.pop_back();
    }
  }
  if (parts.empty()) {
    out.error = quote(uri) + " names no file";
    return out;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) out.path += (i ? "/" : "") + parts[i];
  return out;
}

FolderResolver::FolderResolver(std::filesystem::path folder, std::uint64_t limit)
    : folder_(std::move(folder)), limit_(limit) {}

Resource FolderResolver::read(std::string_view uri) {
  namespace fs = std::filesystem;
  const RelativePath rel = relativePathOf(uri);
  if (!rel.error.empty()) return {Resource::Status::Refused, {}, rel.error + "; it is not read"};

  std::error_code ec;
  // The folder's own links are resolved too, because the file's resolved path is compared with it
  // below; a folder reached through a link would otherwise seem not to hold its own files.
  const fs::path root = fs::weakly_canonical(folder_.empty() ? fs::path(".") : folder_, ec);
  if (ec) return refused(uri, "cannot be looked up (" + ec.message() + ")");
  const fs::path wanted = root / fs::path(rel.path);
  // symlink_status looks at the link itself, so a dangling link passes here and gets its own
  // message when canonical fails.
  if (!fs::exists(fs::symlink_status(wanted, ec))) {
    return {Resource::Status::Missing, {}, "the file " + quote(rel.path) + " does not exist"};
  }
  // Links are followed to their end, which must still lie inside the folder.
  const fs::path real = fs::canonical(wanted, ec);
  if (ec) return {Resource::Status::Missing, {}, quote(uri) + " is a link to a missing file"};
  // Compares whole path parts, not characters: from "/m", "/m/t/a.png" is "t/a.png", but
  // "/m2/a.png" is "../m2/a.png" and is refused.
  const fs::path inside = real.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..")
    return refused(uri, "is a link that points outside the model's folder");

  // The type is tested before opening, since opening a device can have effects of its own, and
  // again on the descriptor, since the path may name something else by then. The size used below
  // comes from the second look.
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return refused(uri, "is not a regular file");
  // O_NONBLOCK: should the file have become a pipe since, opening it must not wait for a writer.
  FileDescriptor fd(::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return refused(uri, "cannot be opened");
  if (!S_ISREG(st.st_mode)) return refused(uri, "is not a regular file");

  const auto size = static_cast<std::uint64_t>(st.st_size);
  // With a limit of 100 and 60 bytes read, a 50-byte file is turned down (110), but a later one of
  // 40 still fits, because the count has not moved.
  if (size > limit_ || bytesRead_ + size > limit_) {
    return {Resource::Status::TooLarge,
            {},
            quote(uri) + " is too large: the model's files may hold at most " +
                std::to_string(limit_ >> 20) + " MB together"};
  }
  Resource out;
  try {
    beforeAllocation(AllocationSite::FileBytes, size);
    out.bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return {Resource::Status::TooLarge, {}, quote(uri) + " cannot be read: out of memory"};
  }
  std::size_t done = 0;
  // read may return fewer bytes than asked for. Zero before the buffer is full means the file
  // shrank, and the partial bytes are dropped; an empty file skips the loop and succeeds.
  while (done < out.bytes.size()) {
    const ssize_t n = ::read(fd.get(), out.bytes.data() + done, out.bytes.size() - done);
    if (n <= 0) return refused(uri, "changed or failed while it was read");
    done += static_cast<std::size_t>(n);
  }
  bytesRead_ += size;
  out.status = Resource::Status::Read;
  return out;
}

Resource MemoryResolver::read(std::string_view uri) {
  const RelativePath rel = relativePathOf(uri);
  if (!rel.error.empty()) return {Resource::Status::Refused, {}, rel.error + "; it is not read"};
  // Keys must be in normalised form, since "./a//b.png" is looked up as "a/b.png".
  auto it = files.find(rel.path);
  if (it == files.end())
    return {Resource::Status::Missing, {}, "the file " + quote(rel.path) + " does not exist"};
  bytesRead_ += it->second.size();
  return {Resource::Status::Read, it->second, {}};
}

}  // namespace ombrix::engine
