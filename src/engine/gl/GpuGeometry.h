// GpuGeometry: one geometry of the model on the GPU: its vertex array (every attribute the file
// gives, tangents made here when a normal map needs them), its indices and its morph target
// deltas. The per-instance model matrix attributes are enabled with a divisor of one; each draw
// points them into the frame's instance buffer.
#pragma once

#include <cstdint>

#include "engine/Scene.h"
#include "engine/gl/DataTexture.h"
#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

struct GpuGeometry {
  // `maxTextureSize` bounds the morph delta texture; deltas that do not fit are left out with
  // a warning and the mesh is drawn without morphing.
  static GpuGeometry upload(const Geometry& source, int maxTextureSize);

  GlVertexArray vao;
  GlBuffer positions, normals, tangents, uv0, uv1, colors, joints, weights, joints1, weights1,
      indices;
  DataTexture morphTargets;
  int morphTargetCount = 0;
  bool morphNormals = false, morphTangents = false;
  bool skinnable = false, twoInfluenceSets = false;
  GLenum mode = GL_TRIANGLES;
  GLsizei count = 0;        // indices, or vertices when not indexed
  GLsizei vertexCount = 0;  // the morph deltas' stride
  bool indexed = false;
  bool hasNormals = false, hasTangents = false, hasColors = false;
  bool surface = true;      // triangles: lit and culled; points and lines are neither
  std::uint64_t bytes = 0;  // vertex, index and morph data held on the GPU
};

}  // namespace ombrix::engine::gl
