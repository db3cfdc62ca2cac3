/*
 * Turns a vertex and a fragment source into a linked GL program, going through a disk cache of
 * driver binaries when a folder is set and the driver offers a binary format. The driver's
 * strings, the name and both sources are hashed into a key that picks the file; a file that passes
 * its checks replaces compiling, and any refusal falls through to compile, link and store. Folder
 * and counts are shared by the whole process behind one mutex, which is not held across GL calls
 * or file access. Building needs a current GL context.
 */
#include "engine/gl/ShaderProgram.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gl/CacheFile.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

struct CacheState {
  std::mutex mutex;
  std::filesystem::path folder;
  ProgramCache::Counts counts;
};

// Constructed on first call, so it does not depend on the order in which other files' statics are
// initialised.
CacheState& cache() {
  static CacheState state;
  return state;
}

using cache_file::fnv1a;
using cache_file::glString;

// File layout: magic, the key it was written for, the binary's format, length and hash, then
// the binary.
constexpr char kMagic[8] = {'O', 'M', 'B', 'X', 'P', 'R', 'G', '1'};
// Written and read as raw bytes, so field order and sizes are the file format: 8 + 8 + 4 + 4 + 8 +
// 8 = 40 bytes. `reserved` fills what would otherwise be padding before `length`. A changed layout
// needs a new magic.
struct FileHeader {
  char magic[8];
  std::uint64_t key;
  std::uint32_t format;
  std::uint32_t reserved;
  std::uint64_t length;
  std::uint64_t hash;
};
// 64 MiB. Bounds the allocation loadCached makes from a length it has not verified yet; store
// keeps to the same limit, so it writes nothing that loading would refuse for size.
constexpr std::uint64_t kMaxBinaryBytes = std::uint64_t{64} << 20;

// The entry points can exist while the driver lists no format at all, and then nothing could be
// saved or loaded.
bool binariesSupported() {
  if (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary")) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

bool formatSupported(GLenum format) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
  if (count <= 0 || count > 64) return false;
  std::vector<GLint> formats(static_cast<std::size_t>(count));
  glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
  for (GLint f : formats)
    if (static_cast<GLenum>(f) == format) return true;
  return false;
}

std::string_view bytesView(const std::vector<char>& bytes) {
  return {bytes.data(), bytes.size()};
}

// The program from the file, or 0 when there is no usable file.
GLuint loadCached(const std::filesystem::path& file, std::uint64_t key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  // Returns 0 so that the caller compiles instead. A file that cannot be opened returns earlier
  // and is not counted as refused.
  auto refuse = [&](const char* why) -> GLuint {
    log::info("Program cache file " + file.filename().string() + " is ignored: " + why);
    std::lock_guard lock(cache().mutex);
    ++cache().counts.refused;
    return 0;
  };
  FileHeader header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return refuse("too short");
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return refuse("not a program file");
  if (header.key != key) return refuse("made for another driver or other sources");
  if (header.length == 0 || header.length > kMaxBinaryBytes) return refuse("bad length");
  std::vector<char> binary(header.length);
  // Bytes left over after the binary are refused just as missing ones are.
  if (!in.read(binary.data(), static_cast<std::streamsize>(binary.size())) || in.peek() != EOF)
    return refuse("the length does not match");
  if (fnv1a(bytesView(binary)) != header.hash) return refuse("damaged");
  if (!formatSupported(header.format)) return refuse("a format the driver does not take");
  // Drops errors left by earlier calls, so that the check after glProgramBinary sees only its own.
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLuint program = glCreateProgram();
  glProgramBinary(program, header.format, binary.data(), static_cast<GLsizei>(binary.size()));
  // A driver may reject a binary even in a format it lists, so the link status decides, and a GL
  // error counts as a refusal too.
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  while (glGetError() != GL_NO_ERROR) ok = GL_FALSE;
  if (!ok) {
    glDeleteProgram(program);
    return refuse("the driver refuses it");
  }
  return program;
}

// Written beside and renamed into place, so a reader never sees half a file.
void store(const std::filesystem::path& file, std::uint64_t key, GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxBinaryBytes) return;
  std::vector<char> binary(static_cast<std::size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, binary.data());
  if (written <= 0 || glGetError() != GL_NO_ERROR) return;
  // The driver may write less than the length it announced; trimming keeps length and hash to the
  // real bytes.
  binary.resize(static_cast<std::size_t>(written));
  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.key = key;
  header.format = format;
  header.length = binary.size();
  header.hash = fnv1a(bytesView(binary));
  cache_file::writeReplacing(file, std::as_bytes(std::span(&header, 1)),
                             std::as_bytes(std::span(binary)));
}

std::string infoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // With no log the length is 0; the one zeroed byte then gives an empty string.
  std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
  if (program)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  return std::string(text.data());
}

// On success the caller owns the shader and must delete it. The length is passed explicitly
// because a string_view need not end in a zero.
Result<GLuint> compile(GLenum kind, std::string_view source, std::string_view name) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.data();
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string message = std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                          " shader does not compile: " + infoLog(shader, false);
    glDeleteShader(shader);
    return Error{message};
  }
  return shader;
}

}  // namespace

// Reaches later builds only, since each copies the folder when it starts; an empty path turns the
// cache off.
void ProgramCache::setFolder(std::filesystem::path folder) {
  std::lock_guard lock(cache().mutex);
  cache().folder = std::move(folder);
}

std::filesystem::path ProgramCache::userFolder() {
  return cache_file::userFolder("programs");
}

ProgramCache::Counts ProgramCache::counts() {
  std::lock_guard lock(cache().mutex);
  return cache().counts;
}

Result<ShaderProgram> ShaderProgram::build(std::string_view name, std::string_view vertexSource,
                                           std::string_view fragmentSource) {
  // From here on a non-empty `file` means that the cache is in use and `key` is valid.
  std::filesystem::path file;
  std::uint64_t key = 0;
  {
    std::lock_guard lock(cache().mutex);
    file = cache().folder;
  }
  if (!file.empty() && binariesSupported()) {
    const std::string renderer = glString(GL_RENDERER), version = glString(GL_VERSION);
    key = fnv1a(glString(GL_VENDOR));
    for (std::string_view part : {std::string_view(renderer), std::string_view(version), name,
                                  vertexSource, fragmentSource}) {
      // A zero byte between parts keeps their borders in the hash: without it, "ab" then "c" would
      // give the same key as "a" then "bc". The explicit length 1 is needed, as a view made from
      // the bare literal would be empty.
      key = fnv1a(std::string_view("\0", 1), key);
      key = fnv1a(part, key);
    }
    file /= cache_file::fileName(key, ".bin");
    if (GLuint program = loadCached(file, key)) {
      ShaderProgram p;
      p.program_ = GlProgram(program);
      std::lock_guard lock(cache().mutex);
      ++cache().counts.loaded;
      return p;
    }
  } else {
    file.clear();
  }
  auto vs = compile(GL_VERTEX_SHADER, vertexSource, name);
  if (!vs) return Error{vs.error()};
  auto fs = compile(GL_FRAGMENT_SHADER, fragmentSource, name);
  if (!fs) {
    glDeleteShader(*vs);
    return Error{fs.error()};
  }
  ShaderProgram p;
  p.program_ = GlProgram::create();
  glAttachShader(p.program_.id(), *vs);
  glAttachShader(p.program_.id(), *fs);
  // The hint only affects a later link, so it has to come before glLinkProgram.
  if (!file.empty())
    glProgramParameteri(p.program_.id(), GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p.program_.id());
  // Still attached, the shaders are only marked here; GL frees them along with the program.
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p.program_.id(), GL_LINK_STATUS, &ok);
  if (!ok)
    return Error{std::string(name) + " program does not link: " + infoLog(p.program_.id(), true)};
  {
    std::lock_guard lock(cache().mutex);
    ++cache().counts.compiled;
  }
  if (!file.empty()) store(file, key, p.program_.id());
  return p;
}

// glUniform1i writes to the current program, hence use() first; this program stays current
// afterwards. `unit` is the plain index, 0 for GL_TEXTURE0.
void ShaderProgram::bindSampler(const char* uniform, GLint unit) const {
  use();
  glUniform1i(location(uniform), unit);
}

}  // namespace ombrix::engine::gl
