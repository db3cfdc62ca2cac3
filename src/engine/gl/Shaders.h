// GLSL sources of the renderer's programs (OpenGL 3.3 core), kept as embedded resources.
#pragma once

#include <string>
#include <string_view>

namespace ombrix::engine::gl::shaders {

// A program's source from the embedded resources ("/shaders/mesh.vert", ...). The program
// carries them inside the executable; a missing or damaged entry gives an empty text, which
// then fails to compile with a message naming the program.
std::string source(std::string_view name);

inline std::string meshVertex() {
  return source("/shaders/mesh.vert");
}
inline std::string meshFragment() {
  return source("/shaders/mesh.frag");
}
inline std::string gridVertex() {
  return source("/shaders/grid.vert");
}
inline std::string gridFragment() {
  return source("/shaders/grid.frag");
}
// Plain coloured geometry in world space: axes arrows and box edges.
inline std::string flatVertex() {
  return source("/shaders/flat.vert");
}
inline std::string flatFragment() {
  return source("/shaders/flat.frag");
}
// A stored frame drawn over what a window already shows.
inline std::string presentVertex() {
  return source("/shaders/present.vert");
}
inline std::string presentFragment() {
  return source("/shaders/present.frag");
}
// One direction of a separable blur, drawn with the present vertex shader.
inline std::string blurFragment() {
  return source("/shaders/blur.frag");
}

// The image stage (exposure, bloom, tone mapping, contrast, vignette) and the bloom's steps,
// drawn with the present vertex shader.
inline std::string postFragment() {
  return source("/shaders/post.frag");
}
inline std::string bloomFragment() {
  return source("/shaders/bloom.frag");
}
// Environment lighting: the source cube (procedural or a picture), its convolutions and the
// BRDF table, one program with a step uniform; the sky behind the scene.
inline std::string environmentFragment() {
  return source("/shaders/environment.frag");
}
inline std::string skyboxFragment() {
  return source("/shaders/skybox.frag");
}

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

inline constexpr int kMaxDirectionalLights = 4;

}  // namespace ombrix::engine::gl::shaders
