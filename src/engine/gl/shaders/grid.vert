#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_viewProjection;
uniform mat4 u_model;
out vec3 v_worldPosition;
out vec3 v_normal;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_worldPosition = world.xyz;
  v_normal = normalize(mat3(u_model) * vec3(0.0, 1.0, 0.0));
  gl_Position = u_viewProjection * world;
}
