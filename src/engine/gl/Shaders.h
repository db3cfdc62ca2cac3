// GLSL sources of the renderer's programs (OpenGL 3.3 core).
#pragma once

namespace ombrix::engine::gl::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kGridVertex;
extern const char* const kGridFragment;
// Plain coloured geometry in world space: axes arrows and box edges.
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;

// Vertex attribute locations shared by the mesh program and the vertex arrays.
enum Attribute : unsigned {
  kPosition = 0,
  kNormal = 1,
  kTangent = 2,
  kUv0 = 3,
  kUv1 = 4,
  kColor = 5,
  kJoints0 = 6,
  kWeights0 = 7,
  kModelMatrix = 8,  // 8..11, one per instance
  kJoints1 = 12,
  kWeights1 = 13,
};

// Morph target deltas live in a float texture of this width: for target t, attribute a
// (0 position, 1 normal, 2 tangent) and vertex v, texel (t * 3 + a) * vertexCount + v.
inline constexpr int kMorphTextureWidth = 4096;

inline constexpr int kMaxDirectionalLights = 4;

}  // namespace ombrix::engine::gl::shaders
