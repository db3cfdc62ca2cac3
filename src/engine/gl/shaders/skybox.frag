#version 330 core
// The environment behind the scene: each pixel shows the light arriving along its view ray.
in vec2 v_uv;
uniform samplerCube u_sky;
uniform mat4 u_inverseViewProjection;
uniform mat3 u_rotation;  // world direction -> environment direction
uniform float u_lod;
out vec4 fragColor;

vec3 encodeLight(vec3 c) {
  c = max(c, 0.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main() {
  vec2 ndc = v_uv * 2.0 - 1.0;
  // Two points on the pixel's ray, both finite for perspective and orthographic views alike.
  vec4 nearPoint = u_inverseViewProjection * vec4(ndc, -1.0, 1.0);
  vec4 midPoint = u_inverseViewProjection * vec4(ndc, 0.0, 1.0);
  vec3 ray = normalize(midPoint.xyz / midPoint.w - nearPoint.xyz / nearPoint.w);
  vec3 c = textureLod(u_sky, u_rotation * ray, u_lod).rgb;
  fragColor = vec4(encodeLight(c), 1.0);
}
