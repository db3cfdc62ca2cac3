#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_tangent;
layout(location = 3) in vec2 a_uv0;
layout(location = 4) in vec2 a_uv1;
layout(location = 5) in vec4 a_color;
layout(location = 6) in uvec4 a_joints0;
layout(location = 7) in vec4 a_weights0;
layout(location = 8) in mat4 a_model;
layout(location = 12) in uvec4 a_joints1;
layout(location = 13) in vec4 a_weights1;

uniform mat4 u_viewProjection;
// -1 when this draw's transform mirrors (its determinant is negative), else 1. The same fact
// picks the front-face winding, so the two cannot disagree.
uniform float u_drawHandedness;

// Skinning: one world matrix per joint (joint world x inverse bind), four texels per matrix.
// Joint matrices, morph deltas and morph weights are lists of texels laid out row after row.
uniform bool u_skinned;
uniform bool u_twoInfluenceSets;
uniform sampler2D u_jointMatrices;

// Morphing: deltas per target and attribute, weights per target.
uniform int u_morphTargetCount;
uniform int u_vertexCount;
uniform bool u_morphNormals;
uniform bool u_morphTangents;
uniform sampler2D u_morphTargets;
uniform sampler2D u_morphWeights;

out vec3 v_worldPosition;
out vec3 v_normal;
out vec4 v_tangent;
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_color;
#if defined(FEATURE_TRANSMISSION)
// How much the draw's transform scales lengths: a volume's thickness is given in the mesh's own
// units.
out float v_modelScale;
#endif

vec4 dataTexel(sampler2D list, int index) {
  int width = textureSize(list, 0).x;
  return texelFetch(list, ivec2(index % width, index / width), 0);
}

mat4 jointMatrix(uint joint) {
  int first = int(joint) * 4;
  return mat4(dataTexel(u_jointMatrices, first), dataTexel(u_jointMatrices, first + 1),
              dataTexel(u_jointMatrices, first + 2), dataTexel(u_jointMatrices, first + 3));
}

// Deltas of target t, attribute a (0 position, 1 normal, 2 tangent), vertex v at texel
// (t * 3 + a) * vertexCount + v.
vec3 morphDelta(int target, int slot) {
  return dataTexel(u_morphTargets, (target * 3 + slot) * u_vertexCount + gl_VertexID).xyz;
}

// The matrix for normals: the cofactor matrix, which is the inverse transpose up to a factor,
// with the determinant's sign so that mirroring transforms keep normals pointing outward.
mat3 normalMatrix(mat3 m) {
  mat3 c = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  return dot(m[0], c[0]) < 0.0 ? -c : c;
}

void main() {
  vec3 position = a_position;
  vec3 normal = a_normal;
  vec3 tangent = a_tangent.xyz;
  for (int t = 0; t < u_morphTargetCount; ++t) {
    float w = dataTexel(u_morphWeights, t).r;
    if (w == 0.0) continue;
    position += w * morphDelta(t, 0);
    if (u_morphNormals) normal += w * morphDelta(t, 1);
    if (u_morphTangents) tangent += w * morphDelta(t, 2);
  }

  mat4 model = a_model;
  if (u_skinned) {
    mat4 skin = a_weights0.x * jointMatrix(a_joints0.x) + a_weights0.y * jointMatrix(a_joints0.y) +
                a_weights0.z * jointMatrix(a_joints0.z) + a_weights0.w * jointMatrix(a_joints0.w);
    if (u_twoInfluenceSets)
      skin += a_weights1.x * jointMatrix(a_joints1.x) + a_weights1.y * jointMatrix(a_joints1.y) +
              a_weights1.z * jointMatrix(a_joints1.z) + a_weights1.w * jointMatrix(a_joints1.w);
    model = skin;
  }

  vec4 world = model * vec4(position, 1.0);
  v_worldPosition = world.xyz;
  v_normal = normalMatrix(mat3(model)) * normal;
  // A mirror turns the transformed cross(normal, tangent) the other way: the bitangent's sign
  // carries the mirror so that it still runs along +v.
  v_tangent = vec4(mat3(model) * tangent, a_tangent.w * u_drawHandedness);
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
  v_color = a_color;
#if defined(FEATURE_TRANSMISSION)
  v_modelScale = (length(model[0].xyz) + length(model[1].xyz) + length(model[2].xyz)) / 3.0;
#endif
  gl_Position = u_viewProjection * world;
  gl_PointSize = 1.0;
}
