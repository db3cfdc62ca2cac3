#version 330 core
// The image stage: the scene's stored light (sRGB-encoded and continued above white,
// premultiplied by coverage, over nothing) to the displayed frame. Exposure scales linear
// light, bloom adds the blurred bright parts, the tone-mapping curve brings light into 0..1,
// contrast pivots around mid-grey in encoded values; then the scene goes over the background
// colour, which is shown as chosen (it is no light of the scene; the glow still reaches over
// an opaque one), and the vignette darkens the corners. The curves are those of ToneMapping.h.
in vec2 v_uv;
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform float u_exposure;
uniform int u_toneMapping;  // 0 none, 1 ACES (Narkowicz fit), 2 filmic (Hable), 3 Reinhard
uniform float u_contrast;
uniform float u_bloomIntensity;  // 0: no bloom texture is read
uniform float u_vignetteWeight;  // 0: no vignette
uniform vec2 u_aspect;           // the frame's width and height over the larger one
uniform vec4 u_background;       // the clear colour, display values, premultiplied
out vec4 fragColor;

const float CONTRAST_PIVOT = 0.461356;
const float HABLE_WHITE = 11.2;
const float HABLE_BIAS = 2.0;
const float REINHARD_WHITE = 4.0;

vec3 srgbDecode(vec3 e) {
  e = max(e, 0.0);
  return mix(e / 12.92, pow((e + 0.055) / 1.055, vec3(2.4)), step(0.04045, e));
}

vec3 srgbEncode(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

vec3 hable(vec3 x) {
  const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

vec3 toneMap(vec3 x) {
  x = max(x, 0.0);
  if (u_toneMapping == 1) x = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
  else if (u_toneMapping == 2) x = hable(x * HABLE_BIAS) / hable(vec3(HABLE_WHITE));
  else if (u_toneMapping == 3) x = x * (1.0 + x / (REINHARD_WHITE * REINHARD_WHITE)) / (1.0 + x);
  return clamp(x, 0.0, 1.0);
}

void main() {
  vec4 stored = texture(u_scene, v_uv);
  float alpha = clamp(stored.a, 0.0, 1.0);
  vec3 glow = u_bloomIntensity > 0.0 ? texture(u_bloom, v_uv).rgb * u_bloomIntensity : vec3(0.0);
  vec3 shown = vec3(0.0);
  if (alpha > 0.0) {
    vec3 light = srgbDecode(stored.rgb / alpha) * u_exposure + glow;
    shown = srgbEncode(toneMap(light));
    shown = clamp((shown - CONTRAST_PIVOT) * u_contrast + CONTRAST_PIVOT, 0.0, 1.0);
  }
  // Where the background is transparent it stays so: no glow spills into it.
  vec3 behind = u_background.a > 0.0
                    ? srgbEncode(srgbDecode(u_background.rgb / u_background.a) + glow) *
                          u_background.a
                    : vec3(0.0);
  vec4 frame = vec4(shown * alpha + behind * (1.0 - alpha),
                    alpha + u_background.a * (1.0 - alpha));
  if (u_vignetteWeight > 0.0) {
    vec2 p = (v_uv - 0.5) * 2.0 * u_aspect;
    float r = length(p) / length(u_aspect);  // 1 in the corners
    frame.rgb *= 1.0 - clamp(u_vignetteWeight * 0.5, 0.0, 1.0) * smoothstep(0.35, 1.0, r);
  }
  fragColor = frame;
}
