#version 330 core
// One direction of a separable Gaussian blur of a given width: the centre tap, then pairs of
// taps on each side read as one filtered fetch each, between the two texels at the offset that
// weighs them right.
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_step;  // one texel along the blur's direction, in texture coordinates
uniform float u_center;
uniform int u_pairs;
uniform float u_weights[8];
uniform float u_offsets[8];
out vec4 fragColor;

void main() {
  vec4 sum = texture(u_source, v_uv) * u_center;
  for (int i = 0; i < u_pairs; ++i) {
    sum += texture(u_source, v_uv + u_step * u_offsets[i]) * u_weights[i];
    sum += texture(u_source, v_uv - u_step * u_offsets[i]) * u_weights[i];
  }
  fragColor = sum;
}
