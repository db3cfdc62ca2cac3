#include "engine/gl/GpuGeometry.h"

#include "engine/gl/Shaders.h"
#include "engine/gl/TangentGenerator.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

using namespace shaders;

GLenum primitive(PrimitiveMode mode) {
  switch (mode) {
    case PrimitiveMode::Points:
      return GL_POINTS;
    case PrimitiveMode::Lines:
      return GL_LINES;
    case PrimitiveMode::LineLoop:
      return GL_LINE_LOOP;
    case PrimitiveMode::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveMode::Triangles:
      return GL_TRIANGLES;
    case PrimitiveMode::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case PrimitiveMode::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

bool isSurface(PrimitiveMode mode) {
  return mode == PrimitiveMode::Triangles || mode == PrimitiveMode::TriangleStrip ||
         mode == PrimitiveMode::TriangleFan;
}

template <class T>
void uploadAttribute(GlBuffer& buffer, std::span<const T> data, GLuint location, GLint components,
                     GLenum type, std::uint64_t& bytes) {
  if (data.empty()) return;
  bytes += data.size() * sizeof(T);
  buffer = GlBuffer::create();
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(location);
  if (type == GL_UNSIGNED_SHORT)
    glVertexAttribIPointer(location, components, type, 0, nullptr);
  else
    glVertexAttribPointer(location, components, type, GL_FALSE, 0, nullptr);
}

// Deltas of target t, attribute a (0 position, 1 normal, 2 tangent) and vertex v go to texel
// (t * 3 + a) * vertices + v; the weights, one per target, to a texture of their own.
void uploadMorphTargets(const Geometry& src, GpuGeometry& g, int maxTextureSize) {
  const std::size_t targets = src.morphTargets.size();
  const std::size_t vertices = src.positions.size();
  if (targets == 0 || vertices == 0) return;
  const std::size_t texels = targets * 3 * vertices;
  if (!DataTexture::layout(texels, maxTextureSize) ||
      !DataTexture::layout(targets, maxTextureSize)) {
    log::warning("Mesh \"" + src.name + "\" has more morph target data than the GPU can hold (" +
                 std::to_string(targets) + " targets); it is drawn without morphing");
    return;
  }
  std::vector<float> data(texels * 4, 0.0f);
  for (std::size_t t = 0; t < targets; ++t) {
    const MorphTarget& target = src.morphTargets[t];
    const std::vector<glm::vec3>* attributes[3] = {&target.positions, &target.normals,
                                                   &target.tangents};
    for (std::size_t a = 0; a < 3; ++a) {
      const auto& deltas = *attributes[a];
      if (deltas.size() != vertices) continue;
      if (a == 1) g.morphNormals = true;
      if (a == 2) g.morphTangents = true;
      float* out = &data[((t * 3 + a) * vertices) * 4];
      for (std::size_t v = 0; v < vertices; ++v) {
        out[v * 4 + 0] = deltas[v].x;
        out[v * 4 + 1] = deltas[v].y;
        out[v * 4 + 2] = deltas[v].z;
      }
    }
  }
  if (g.morphTargets.upload(data.data(), texels, DataTexture::Channels::Rgba, maxTextureSize)) {
    const auto shape = DataTexture::layout(texels, maxTextureSize);
    g.bytes += static_cast<std::uint64_t>(shape->width) * static_cast<std::uint64_t>(shape->rows) *
               4 * sizeof(float);
  }
  g.morphTargetCount = static_cast<int>(targets);
}

}  // namespace

GpuGeometry GpuGeometry::upload(const Geometry& src, int maxTextureSize) {
  GpuGeometry g;
  g.vao = GlVertexArray::create();
  glBindVertexArray(g.vao.id());
  uploadAttribute(g.positions, src.positions.span(), kPosition, 3, GL_FLOAT, g.bytes);
  uploadAttribute(g.normals, src.normals.span(), kNormal, 3, GL_FLOAT, g.bytes);
  // Without tangents in the file, normal maps use tangents made here from the UVs.
  const std::vector<glm::vec4> generated = generateTangents(src);
  uploadAttribute(g.tangents,
                  generated.empty() ? src.tangents.span() : std::span<const glm::vec4>(generated),
                  kTangent, 4, GL_FLOAT, g.bytes);
  uploadAttribute(g.uv0, src.uv0.span(), kUv0, 2, GL_FLOAT, g.bytes);
  uploadAttribute(g.uv1, src.uv1.span(), kUv1, 2, GL_FLOAT, g.bytes);
  uploadAttribute(g.colors, src.colors.span(), kColor, 4, GL_FLOAT, g.bytes);
  uploadAttribute(g.joints, src.joints0.span(), kJoints0, 4, GL_UNSIGNED_SHORT, g.bytes);
  uploadAttribute(g.weights, src.weights0.span(), kWeights0, 4, GL_FLOAT, g.bytes);
  uploadAttribute(g.joints1, src.joints1.span(), kJoints1, 4, GL_UNSIGNED_SHORT, g.bytes);
  uploadAttribute(g.weights1, src.weights1.span(), kWeights1, 4, GL_FLOAT, g.bytes);
  g.skinnable = !src.joints0.empty() && !src.weights0.empty();
  g.twoInfluenceSets = g.skinnable && !src.joints1.empty() && !src.weights1.empty();
  uploadMorphTargets(src, g, maxTextureSize);
  g.hasNormals = !src.normals.empty();
  g.hasTangents = !src.tangents.empty() || !generated.empty();
  g.hasColors = !src.colors.empty();
  g.mode = primitive(src.mode);
  g.surface = isSurface(src.mode);
  g.indexed = src.indexed;
  g.vertexCount = static_cast<GLsizei>(src.positions.size());
  if (src.indexed) {
    g.indices = GlBuffer::create();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(src.indices.size() * sizeof(std::uint32_t)),
                 src.indices.data(), GL_STATIC_DRAW);
    g.bytes += src.indices.size() * sizeof(std::uint32_t);
    g.count = static_cast<GLsizei>(src.indices.size());
  } else {
    g.count = static_cast<GLsizei>(src.positions.size());
  }
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(kModelMatrix + c);
    glVertexAttribDivisor(kModelMatrix + c, 1);
  }
  glBindVertexArray(0);
  return g;
}

}  // namespace ombrix::engine::gl
