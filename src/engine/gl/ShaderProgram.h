// A linked GLSL program. Its users look their uniforms' locations up once, when they build it,
// and keep them in a small struct of their own; draws then only set values.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <string_view>

#include "engine/gl/GlHandle.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

// Linked programs kept across runs as the driver's own binaries, one file per program in a
// folder, named by a hash of the driver (GL_VENDOR, GL_RENDERER, GL_VERSION) and the program's
// name and sources. A file that is damaged, made for other sources or refused by the driver is
// ignored and the program compiled (and the file written anew). Without a folder (the default)
// every program is compiled. Set from the interface thread before the first program is built.
class ProgramCache {
 public:
  struct Counts {
    int loaded = 0;    // programs taken from a file
    int compiled = 0;  // programs compiled (no file, or one that could not be used)
    int refused = 0;   // files that were there but could not be used
  };
  static void setFolder(std::filesystem::path folder);  // empty: no cache
  // $XDG_CACHE_HOME/ombrix-viewer/programs, else ~/.cache/ombrix-viewer/programs; empty when
  // neither is known.
  static std::filesystem::path userFolder();
  static Counts counts();
};

class ShaderProgram {
 public:
  // `name` appears in the message when compiling or linking fails.
  static Result<ShaderProgram> build(std::string_view name, std::string_view vertexSource,
                                     std::string_view fragmentSource);

  void use() const { glUseProgram(program_.id()); }
  GLuint id() const { return program_.id(); }
  // -1 for a uniform the program does not have (or the compiler dropped): setting it does nothing.
  GLint location(const char* uniform) const { return glGetUniformLocation(program_.id(), uniform); }
  // Ties a sampler uniform to a texture unit for good.
  void bindSampler(const char* uniform, GLint unit) const;

 private:
  GlProgram program_;
};

// Values for the program in use.
inline void setUniform(GLint at, int v) {
  glUniform1i(at, v);
}
inline void setUniform(GLint at, bool v) {
  glUniform1i(at, v ? 1 : 0);
}
inline void setUniform(GLint at, float v) {
  glUniform1f(at, v);
}
inline void setUniform(GLint at, const glm::vec2& v) {
  glUniform2fv(at, 1, &v[0]);
}
inline void setUniform(GLint at, const glm::vec3& v) {
  glUniform3fv(at, 1, &v[0]);
}
inline void setUniform(GLint at, const glm::vec4& v) {
  glUniform4fv(at, 1, &v[0]);
}
inline void setUniform(GLint at, const glm::mat3& v) {
  glUniformMatrix3fv(at, 1, GL_FALSE, &v[0][0]);
}
inline void setUniform(GLint at, const glm::mat4& v) {
  glUniformMatrix4fv(at, 1, GL_FALSE, &v[0][0]);
}

}  // namespace ombrix::engine::gl
