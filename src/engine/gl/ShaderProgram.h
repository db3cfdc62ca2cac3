// A linked GLSL program with its uniform locations looked up once by name.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/gl/GlHandle.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

class ShaderProgram {
 public:
  // `name` appears in the message when compiling or linking fails.
  static Result<ShaderProgram> build(std::string_view name, std::string_view vertexSource,
                                     std::string_view fragmentSource);

  void use() const { glUseProgram(program_.id()); }
  // Hands the linked program over to the caller.
  GlProgram release() { return std::move(program_); }
  GLint location(const char* uniform);

  void set(const char* u, int v) { glUniform1i(location(u), v); }
  void set(const char* u, float v) { glUniform1f(location(u), v); }
  void set(const char* u, const glm::vec2& v) { glUniform2fv(location(u), 1, &v[0]); }
  void set(const char* u, const glm::vec3& v) { glUniform3fv(location(u), 1, &v[0]); }
  void set(const char* u, const glm::vec4& v) { glUniform4fv(location(u), 1, &v[0]); }
  void set(const char* u, const glm::mat3& v) {
    glUniformMatrix3fv(location(u), 1, GL_FALSE, &v[0][0]);
  }
  void set(const char* u, const glm::mat4& v) {
    glUniformMatrix4fv(location(u), 1, GL_FALSE, &v[0][0]);
  }

 private:
  GlProgram program_;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace ombrix::engine::gl
