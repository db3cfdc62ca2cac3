#version 330 core
// One direction of a separable Gaussian blur: nine taps (binomial weights) read as five
// filtered fetches, each between two texels at the offset that weighs them right.
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_step;  // one texel along the blur's direction, in texture coordinates
out vec4 fragColor;

const float WEIGHTS[3] = float[](0.2270270270, 0.3162162162, 0.0702702703);
const float OFFSETS[3] = float[](0.0, 1.3846153846, 3.2307692308);

void main() {
  vec4 sum = texture(u_source, v_uv) * WEIGHTS[0];
  for (int i = 1; i < 3; ++i) {
    sum += texture(u_source, v_uv + u_step * OFFSETS[i]) * WEIGHTS[i];
    sum += texture(u_source, v_uv - u_step * OFFSETS[i]) * WEIGHTS[i];
  }
  fragColor = sum;
}
