#version 330 core
// Environment lighting, made once per environment on the GPU, one step per draw:
//   0: the source cube from a procedural environment (u_sky: 0 dark room, 1 studio, 2 outdoor)
//   1: the source cube from an equirectangular picture (linear light)
//   2: the diffuse (irradiance) cube: the cosine-weighted mean of the source around a normal
//   3: one level of the specular cube: the source filtered by the GGX lobe of u_roughness
//   4: the BRDF table of the split-sum approximation: scale and bias of F0 by (n.v, roughness)
// Cube steps draw one face (u_face, in GL's order +X -X +Y -Y +Z -Z) per draw.
in vec2 v_uv;
uniform int u_step;
uniform int u_face;
uniform int u_sky;
uniform sampler2D u_picture;
uniform samplerCube u_source;
uniform float u_sourceSize;  // texels along a face of level 0 of u_source
uniform float u_roughness;
out vec4 fragColor;

const float PI = 3.14159265358979;

vec3 faceDirection(vec2 uv) {
  float s = uv.x * 2.0 - 1.0, t = uv.y * 2.0 - 1.0;
  if (u_face == 0) return normalize(vec3(1.0, -t, -s));
  if (u_face == 1) return normalize(vec3(-1.0, -t, s));
  if (u_face == 2) return normalize(vec3(s, 1.0, t));
  if (u_face == 3) return normalize(vec3(s, -1.0, -t));
  if (u_face == 4) return normalize(vec3(s, -t, 1.0));
  return normalize(vec3(-s, -t, -1.0));
}

// A soft-edged rectangular light seen in direction `c`, `size` its half extents in radians.
float softBox(vec3 d, vec3 c, vec2 size) {
  vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), c));
  if (abs(c.y) > 0.99) right = vec3(1.0, 0.0, 0.0);
  vec3 up = cross(c, right);
  float facing = dot(d, c);
  if (facing <= 0.0) return 0.0;
  vec2 p = vec2(atan(dot(d, right), facing), atan(dot(d, up), facing));
  vec2 edge = smoothstep(size, size * 0.8, abs(p));
  return edge.x * edge.y;
}

vec3 proceduralSky(vec3 d) {
  float y = d.y;
  if (u_sky == 0) {
    // A dim neutral room: dark walls and floor, one broad soft panel overhead.
    vec3 wall = vec3(0.05, 0.05, 0.055) * (0.6 + 0.4 * smoothstep(-0.2, 0.6, y));
    vec3 floor = vec3(0.025, 0.025, 0.03);
    vec3 c = mix(floor, wall, smoothstep(-0.15, 0.05, y));
    c += vec3(2.6, 2.6, 2.5) * softBox(d, vec3(0.0, 1.0, 0.0), vec2(0.55, 0.4));
    return c;
  }
  if (u_sky == 1) {
    // A grey studio: a lighter floor, three soft boxes (key, fill, overhead strip).
    vec3 wall = mix(vec3(0.16, 0.16, 0.17), vec3(0.26, 0.26, 0.27), smoothstep(-0.1, 0.8, y));
    vec3 floor = vec3(0.12, 0.12, 0.125);
    vec3 c = mix(floor, wall, smoothstep(-0.08, 0.04, y));
    c += vec3(7.0) * softBox(d, normalize(vec3(0.9, 0.55, -0.6)), vec2(0.32, 0.42));
    c += vec3(3.0, 3.0, 3.1) * softBox(d, normalize(vec3(-0.9, 0.3, -0.3)), vec2(0.3, 0.4));
    c += vec3(4.5) * softBox(d, normalize(vec3(0.0, 1.0, 0.25)), vec2(0.6, 0.12));
    return c;
  }
  // Outdoors: a blue sky brighter toward the horizon, a sun where the key light comes from,
  // grey-green ground.
  vec3 zenith = vec3(0.18, 0.36, 0.85);
  vec3 horizon = vec3(0.75, 0.85, 1.0);
  vec3 sky = mix(horizon, zenith, pow(clamp(y, 0.0, 1.0), 0.5)) * 1.4;
  vec3 ground = mix(vec3(0.3, 0.32, 0.3), vec3(0.12, 0.13, 0.1), smoothstep(0.0, -0.6, y));
  vec3 c = mix(ground, sky, smoothstep(-0.02, 0.02, y));
  vec3 sun = normalize(vec3(1.0, 2.0, -1.0));
  float cosine = dot(d, sun);
  c += vec3(1.0, 0.95, 0.85) * (400.0 * smoothstep(0.99985, 0.99995, cosine) +
                                 2.0 * pow(max(cosine, 0.0), 64.0));
  return c;
}

vec3 pictureSky(vec3 d) {
  float u = atan(d.x, -d.z) / (2.0 * PI) + 0.5;
  float v = acos(clamp(d.y, -1.0, 1.0)) / PI;
  return textureLod(u_picture, vec2(u, v), 0.0).rgb;
}

float radicalInverse(int i) {
  float r = 0.0;
  float f = 0.5;
  for (int b = 0; b < 16; ++b) {
    if (i <= 0) break;
    r += f * float(i - (i / 2) * 2);
    i /= 2;
    f *= 0.5;
  }
  return r;
}

vec3 tangentToWorld(vec3 v, vec3 n) {
  vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 t = normalize(cross(up, n));
  vec3 b = cross(n, t);
  return t * v.x + b * v.y + n * v.z;
}

vec3 ggxHalfVector(vec2 xi, float a) {
  float phi = 2.0 * PI * xi.x;
  float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
  float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
  return vec3(cos(phi) * sinTheta, sin(phi) * sinTheta, cosTheta);
}

vec3 irradiance(vec3 n) {
  // A fixed grid over the hemisphere, read from a blurred level of the source.
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  const int PHI = 32, THETA = 12;
  for (int i = 0; i < PHI; ++i) {
    float phi = 2.0 * PI * (float(i) + 0.5) / float(PHI);
    for (int j = 0; j < THETA; ++j) {
      float theta = 0.5 * PI * (float(j) + 0.5) / float(THETA);
      vec3 local = vec3(cos(phi) * sin(theta), sin(phi) * sin(theta), cos(theta));
      float w = cos(theta) * sin(theta);
      sum += textureLod(u_source, tangentToWorld(local, n), 4.0).rgb * w;
      weight += w;
    }
  }
  return sum / weight;  // the mean radiance, cosine weighted: diffuse = albedo * this
}

vec3 prefiltered(vec3 n) {
  if (u_roughness <= 0.0) return textureLod(u_source, n, 0.0).rgb;
  float a = u_roughness * u_roughness;
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  const int SAMPLES = 96;
  float texelAngle = 4.0 * PI / (6.0 * u_sourceSize * u_sourceSize);
  for (int i = 0; i < SAMPLES; ++i) {
    vec2 xi = vec2(float(i) / float(SAMPLES), radicalInverse(i));
    vec3 h = tangentToWorld(ggxHalfVector(xi, a), n);
    vec3 l = 2.0 * dot(n, h) * h - n;
    float nl = dot(n, l);
    if (nl <= 0.0) continue;
    // Filtered importance sampling: read a level whose texels cover the sample's solid angle.
    float nh = max(dot(n, h), 0.0);
    float a2 = a * a;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    float pdf = a2 / (PI * d * d) * 0.25;
    float sampleAngle = 1.0 / (float(SAMPLES) * pdf + 1e-4);
    float lod = clamp(0.5 * log2(sampleAngle / texelAngle) + 1.0, 0.0, 8.0);
    sum += textureLod(u_source, l, lod).rgb * nl;
    weight += nl;
  }
  return sum / max(weight, 1e-4);
}

vec2 brdfTable(float nv, float roughness) {
  vec3 v = vec3(sqrt(1.0 - nv * nv), 0.0, nv);
  float a = roughness * roughness;
  float a2 = a * a;
  vec2 sum = vec2(0.0);
  const int SAMPLES = 256;
  for (int i = 0; i < SAMPLES; ++i) {
    vec2 xi = vec2(float(i) / float(SAMPLES), radicalInverse(i));
    vec3 h = ggxHalfVector(xi, a);
    vec3 l = 2.0 * dot(v, h) * h - v;
    float nl = clamp(l.z, 0.0, 1.0);
    float nh = clamp(h.z, 0.0, 1.0);
    float vh = clamp(dot(v, h), 0.0, 1.0);
    if (nl <= 0.0) continue;
    // Height-correlated Smith visibility, as the direct lights use.
    float gv = nl * sqrt(nv * nv * (1.0 - a2) + a2);
    float gl = nv * sqrt(nl * nl * (1.0 - a2) + a2);
    float vis = 0.5 / max(gv + gl, 1e-6);
    float g = vis * 4.0 * nl * vh / max(nh, 1e-6);
    float fc = pow(1.0 - vh, 5.0);
    sum += vec2(1.0 - fc, fc) * g;
  }
  return sum / float(SAMPLES);
}

void main() {
  if (u_step == 4) {
    fragColor = vec4(brdfTable(max(v_uv.x, 1e-3), v_uv.y), 0.0, 1.0);
    return;
  }
  vec3 d = faceDirection(v_uv);
  vec3 c;
  if (u_step == 0) c = proceduralSky(d);
  else if (u_step == 1) c = pictureSky(d);
  else if (u_step == 2) c = irradiance(d);
  else c = prefiltered(d);
  // Half floats end at 65504; keep every texel finite and non-negative.
  fragColor = vec4(clamp(c, 0.0, 60000.0), 1.0);
}
