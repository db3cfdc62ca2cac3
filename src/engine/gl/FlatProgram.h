// FlatProgram: plain coloured geometry in world space (axes arrows, box edges): a position and a
// colour per vertex, or one colour for the whole draw.
#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/gl/ShaderProgram.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

struct FlatProgram {
  static Result<FlatProgram> build();
  // Describes the vertex layout (three floats of position, three of colour) for the vertex
  // array and GL_ARRAY_BUFFER bound now.
  static void describeVertices();
  static constexpr int kFloatsPerVertex = 6;

  // Puts the program in use for a frame.
  void begin(const glm::mat4& viewProjection) const;
  // One colour for every vertex, or (nothing) each vertex's own.
  void setColor(const std::optional<glm::vec3>& color) const;

  ShaderProgram program;
  GLint viewProjection = -1;
  GLint useColor = -1;
  GLint color = -1;
};

}  // namespace ombrix::engine::gl
