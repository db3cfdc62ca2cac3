/*
 * Turns one geometry in main memory into a vertex array with its buffers and a morph delta
 * texture. The upload binds the vertex array first and keeps it bound while the helpers run,
 * because each attribute pointer and the index buffer binding are recorded in it. Arrays go
 * through a single buffer filler, which tries to share the file's bytes and falls back to a copy.
 * The helpers add to the byte totals as they go, and the shared total decides at the end whether
 * the geometry must keep the file's bytes alive.
 */
#include "engine/gl/GpuGeometry.h"

#include <string>

#include "engine/FileBytes.h"
#include "engine/gl/Shaders.h"
#include "engine/gl/TangentGenerator.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

using namespace shaders;

// The return after the switch covers a value outside the enum, which is drawn as triangles.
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

// Fills `buffer`, bound to `target`, with `bytes` at `data`: over the bytes themselves when they
// lie in `shared` and the driver takes them, else a copy. Says whether they were shared.
bool fillBuffer(GlBuffer& buffer, GLenum target, const void* data, std::size_t bytes,
                const FileBytes* shared) {
  // Assigning a new handle deletes whatever buffer the old one owned.
  buffer = GlBuffer::create();
  if (shared && shared->holds(data, bytes)) {
    // Clears errors left by earlier calls, so that the check below judges only the pinned upload.
    // The count is bounded because glGetError may go on reporting errors when the context is lost.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer.id());
    // On this target glBufferData makes the memory at data the buffer's storage instead of copying
    // it, so that memory must outlive the buffer.
    glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, static_cast<GLsizeiptr>(bytes), data,
                 GL_STATIC_DRAW);
    const bool taken = glGetError() == GL_NO_ERROR;
    glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
    if (taken) {
      // Callers rely on the buffer being bound to target on return: attribute pointers take the
      // current array buffer, and the vertex array records the element buffer.
      glBindBuffer(target, buffer.id());
      return true;
    }
    // The driver refused the memory, perhaps for its address or size, so the copy starts with a
    // new name.
    buffer = GlBuffer::create();
  }
  glBindBuffer(target, buffer.id());
  glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  return false;
}

template <class T>
void uploadAttribute(GlBuffer& buffer, std::span<const T> data, GLuint location, GLint components,
                     GLenum type, GpuGeometry& g, const FileBytes* shared) {
  // An absent array leaves its attribute disabled, and the shader then reads the attribute's
  // constant current value.
  if (data.empty()) return;
  g.bytes += data.size() * sizeof(T);
  if (fillBuffer(buffer, GL_ARRAY_BUFFER, data.data(), data.size() * sizeof(T), shared))
    g.sharedBytes += data.size() * sizeof(T);
  glEnableVertexAttribArray(location);
  // Joint indices must reach the shader as integers; the other pointer call would convert them to
  // floats. A stride of 0 means tightly packed.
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
  // Three attributes per target, whether or not it has them all. With 2 targets and 100 vertices
  // that is 600 texels, and the normal delta of target 1, vertex 5 lies at (1 * 3 + 1) * 100 + 5 =
  // 405.
  const std::size_t texels = targets * 3 * vertices;
  if (!DataTexture::layout(texels, maxTextureSize) ||
      !DataTexture::layout(targets, maxTextureSize)) {
    log::warning("Mesh \"" + src.name + "\" has more morph target data than the GPU can hold (" +
                 std::to_string(targets) + " targets); it is drawn without morphing");
    return;
  }
  // Starts at zero, so an attribute that a target lacks moves nothing.
  std::vector<float> data(texels * 4, 0.0f);
  for (std::size_t t = 0; t < targets; ++t) {
    const MorphTarget& target = src.morphTargets[t];
    const std::vector<glm::vec3>* attributes[3] = {&target.positions, &target.normals,
                                                   &target.tangents};
    for (std::size_t a = 0; a < 3; ++a) {
      const auto& deltas = *attributes[a];
      // An array of another length, including an empty one, is skipped: its texels stay zero and
      // it sets no flag.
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
    // Counts whole texture rows, so padding at the end of the last row is included.
    g.bytes += static_cast<std::uint64_t>(shape->width) * static_cast<std::uint64_t>(shape->rows) *
               4 * sizeof(float);
  }
  g.morphTargetCount = static_cast<int>(targets);
}

}  // namespace

bool GpuGeometry::canShareFileBytes() {
  // Worked out on the first call and kept for the life of the process, so a context must be
  // current by then.
  static const bool can = [] {
    if (!epoxy_has_gl_extension("GL_AMD_pinned_memory")) return false;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    // These software rasterisers keep buffers in ordinary process memory; on other renderers the
    // extension alone is not enough.
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
  }();
  return can;
}

GpuGeometry GpuGeometry::upload(const Geometry& src, int maxTextureSize,
                                const std::shared_ptr<FileBytes>& shared) {
  GpuGeometry g;
  const FileBytes* share = shared.get();
  g.vao = GlVertexArray::create();
  glBindVertexArray(g.vao.id());
  uploadAttribute(g.positions, src.positions.span(), kPosition, 3, GL_FLOAT, g, share);
  uploadAttribute(g.normals, src.normals.span(), kNormal, 3, GL_FLOAT, g, share);
  // Without tangents in the file, normal maps use tangents made here from the UVs.
  const std::vector<glm::vec4> generated = generateTangents(src);
  // The generated tangents live until this function returns, which is long enough for an upload
  // that copies.
  uploadAttribute(g.tangents,
                  generated.empty() ? src.tangents.span() : std::span<const glm::vec4>(generated),
                  kTangent, 4, GL_FLOAT, g, share);
  uploadAttribute(g.uv0, src.uv0.span(), kUv0, 2, GL_FLOAT, g, share);
  uploadAttribute(g.uv1, src.uv1.span(), kUv1, 2, GL_FLOAT, g, share);
  uploadAttribute(g.colors, src.colors.span(), kColor, 4, GL_FLOAT, g, share);
  uploadAttribute(g.joints, src.joints0.span(), kJoints0, 4, GL_UNSIGNED_SHORT, g, share);
  uploadAttribute(g.weights, src.weights0.span(), kWeights0, 4, GL_FLOAT, g, share);
  uploadAttribute(g.joints1, src.joints1.span(), kJoints1, 4, GL_UNSIGNED_SHORT, g, share);
  uploadAttribute(g.weights1, src.weights1.span(), kWeights1, 4, GL_FLOAT, g, share);
  // Skinning needs joints and weights together, and the second set counts only on top of a
  // complete first one.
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
    const std::size_t bytes = src.indices.size() * sizeof(std::uint32_t);
    // Must run while the vertex array is bound, since the element buffer binding is part of its
    // state.
    if (fillBuffer(g.indices, GL_ELEMENT_ARRAY_BUFFER, src.indices.data(), bytes, share))
      g.sharedBytes += bytes;
    g.bytes += bytes;
    g.count = static_cast<GLsizei>(src.indices.size());
  } else {
    g.count = static_cast<GLsizei>(src.positions.size());
  }
  // A mat4 attribute takes four consecutive locations, one for each column. The divisor of 1 moves
  // them on once per instance instead of once per vertex.
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(kModelMatrix + c);
    glVertexAttribDivisor(kModelMatrix + c, 1);
  }
  // Unbound so that later element buffer bindings cannot change this vertex array.
  glBindVertexArray(0);
  // When every array was copied, the geometry does not hold on to the file's bytes.
  if (g.sharedBytes > 0) g.owner = shared;
  return g;
}

}  // namespace ombrix::engine::gl
