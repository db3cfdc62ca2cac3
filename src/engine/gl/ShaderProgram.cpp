#include "engine/gl/ShaderProgram.h"

#include <string>
#include <vector>

namespace ombrix::engine::gl {
namespace {

std::string infoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
  if (program)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  return std::string(text.data());
}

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

Result<ShaderProgram> ShaderProgram::build(std::string_view name, std::string_view vertexSource,
                                           std::string_view fragmentSource) {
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
  glLinkProgram(p.program_.id());
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p.program_.id(), GL_LINK_STATUS, &ok);
  if (!ok)
    return Error{std::string(name) + " program does not link: " + infoLog(p.program_.id(), true)};
  return p;
}

void ShaderProgram::bindSampler(const char* uniform, GLint unit) const {
  use();
  glUniform1i(location(uniform), unit);
}

}  // namespace ombrix::engine::gl
