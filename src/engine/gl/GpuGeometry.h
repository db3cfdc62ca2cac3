// GpuGeometry: one geometry of the model on the GPU: its vertex array (every attribute the file
// gives, tangents made here when a normal map needs them), its indices and its morph target
// deltas. The per-instance model matrix attributes are enabled with a divisor of one; each draw
// points them into the frame's instance buffer.
//
// On a driver whose buffers are the process's own memory (a software rasteriser), an array lying
// in the file's bytes can be shared instead of copied: GL_AMD_pinned_memory makes a buffer over
// those bytes, which the geometry then keeps alive.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Scene.h"
#include "engine/gl/DataTexture.h"
#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

struct GpuGeometry {
  // `maxTextureSize` bounds the morph delta texture; deltas that do not fit are left out with
  // a warning and the mesh is drawn without morphing.
  // With `shared`, arrays lying in it become buffers over its bytes (where the driver takes them).
  static GpuGeometry upload(const Geometry& source, int maxTextureSize,
                            const std::shared_ptr<FileBytes>& shared = {});
  // Whether the driver can share bytes at all, and whether its buffers live in the process's
  // memory, so that sharing saves a copy without slowing its reads.
  static bool canShareFileBytes();

  // First, so it goes last: the bytes shared buffers lie in, kept while the driver may read them.
  std::shared_ptr<const void> owner;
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
  bool surface = true;            // triangles: lit and culled; points and lines are neither
  std::uint64_t bytes = 0;        // vertex, index and morph data held on the GPU
  std::uint64_t sharedBytes = 0;  // of which shared with the file's bytes
};

}  // namespace ombrix::engine::gl
