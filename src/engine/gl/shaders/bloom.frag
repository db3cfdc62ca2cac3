#version 330 core
// One step of the bloom's mip chain (dual filtering). Down: a level half the size, each texel
// from five filtered fetches around it; the first step keeps only the light above the
// threshold (linear, exposure applied). Up: the next smaller level enlarged with a tent of
// eight fetches, added onto this level by blending.
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;  // one source texel in texture coordinates
uniform int u_mode;    // 0 first down step (threshold), 1 down, 2 up
uniform float u_exposure;
uniform float u_threshold;
out vec4 fragColor;

vec3 srgbDecode(vec3 e) {
  e = max(e, 0.0);
  return mix(e / 12.92, pow((e + 0.055) / 1.055, vec3(2.4)), step(0.04045, e));
}

vec3 bright(vec2 uv) {
  vec4 s = texture(u_source, uv);
  // The scene texture is encoded and premultiplied; the bloom works on linear light.
  vec3 light = s.a > 0.0 ? srgbDecode(s.rgb / s.a) * u_exposure * s.a : vec3(0.0);
  float peak = max(light.r, max(light.g, light.b));
  return light * (max(peak - u_threshold, 0.0) / max(peak, 1e-4));
}

vec3 fetch(vec2 uv) {
  return u_mode == 0 ? bright(uv) : texture(u_source, uv).rgb;
}

void main() {
  vec2 h = u_texel * 0.5;
  vec3 c;
  if (u_mode < 2) {
    c = fetch(v_uv) * 4.0 + fetch(v_uv - h) + fetch(v_uv + h) + fetch(v_uv + vec2(h.x, -h.y)) +
        fetch(v_uv + vec2(-h.x, h.y));
    c /= 8.0;
  } else {
    vec2 t = h;
    c = texture(u_source, v_uv + vec2(-2.0 * t.x, 0.0)).rgb +
        texture(u_source, v_uv + vec2(2.0 * t.x, 0.0)).rgb +
        texture(u_source, v_uv + vec2(0.0, -2.0 * t.y)).rgb +
        texture(u_source, v_uv + vec2(0.0, 2.0 * t.y)).rgb +
        (texture(u_source, v_uv + vec2(-t.x, t.y)).rgb +
         texture(u_source, v_uv + vec2(t.x, t.y)).rgb +
         texture(u_source, v_uv + vec2(-t.x, -t.y)).rgb +
         texture(u_source, v_uv + vec2(t.x, -t.y)).rgb) * 2.0;
    c /= 12.0;
  }
  fragColor = vec4(c, 1.0);
}
