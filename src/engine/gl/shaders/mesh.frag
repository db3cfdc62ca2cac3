#version 330 core
// Metallic-roughness shading after the glTF 2.0 BRDF: Lambert diffuse, GGX distribution,
// height-correlated Smith visibility and Schlick Fresnel. A light of intensity I gives the
// irradiance pi * I, so a white diffuse surface facing a light of intensity 1 shows white.
// The material layers (index of refraction and specular, clear coat, sheen, transmission and
// volume, iridescence, anisotropy, diffuse transmission) and the specular-glossiness model are
// compiled in one by one: the program builder puts a
// FEATURE_* line after the version line for each layer a material uses.
in vec3 v_worldPosition;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_color;

out vec4 fragColor;

const float PI = 3.14159265358979;
const int MAX_LIGHTS = 8;

uniform vec3 u_cameraPosition;
// 1 when world to window keeps orientation (our left-handed world seen as it is), -1 when it
// mirrors. The cross product of the window-space derivatives of a surface point points into the
// screen times this sign.
uniform float u_frameHandedness;
// The most linear light a pixel keeps (what the image stage would clip anyway).
uniform float u_lightCeiling;

// Diagnostic channels instead of shading: 0 shaded, 1 albedo, 2 metallic, 3 roughness,
// 4 emissive, 5 occlusion, 6 normals, 7 UV checker, 8 vertex colours, 9 a flat colour.
// Diagnostic output is opaque; colours are shown sRGB-encoded, data channels as they are.
uniform int u_channel;
uniform vec3 u_flatColor;
uniform bool u_hasColors;
uniform sampler2D u_checkerTexture;
uniform mat3 u_normalToGltf;  // world normal -> the model's own glTF world space

uniform vec4 u_baseColorFactor;
uniform float u_metallicFactor;
uniform float u_roughnessFactor;
uniform vec3 u_emissive;  // factor x strength
uniform int u_alphaMode;  // 0 opaque, 1 mask, 2 blend
uniform float u_alphaCutoff;
uniform bool u_unlit;
uniform bool u_hasNormals;
uniform bool u_hasTangents;

// One texture slot: present, which UV set, a transform.
struct TextureSlot {
  bool present;
  int texCoord;
  mat3 transform;
  float scale;
};
uniform TextureSlot u_baseColorSlot;
uniform TextureSlot u_metallicRoughnessSlot;
uniform TextureSlot u_normalSlot;
uniform TextureSlot u_occlusionSlot;
uniform TextureSlot u_emissiveSlot;
uniform sampler2D u_baseColorTexture;
uniform sampler2D u_metallicRoughnessTexture;
uniform sampler2D u_normalTexture;
uniform sampler2D u_occlusionTexture;
uniform sampler2D u_emissiveTexture;

// Hemispheric light: sky colour toward u_hemiDirection, ground colour away from it.
uniform vec3 u_hemiDirection;
uniform vec3 u_hemiSky;     // diffuse colour x intensity
uniform vec3 u_hemiGround;  // ground colour x intensity
uniform vec3 u_hemiSpecular;
uniform int u_lightCount;
uniform vec3 u_lightDirection[MAX_LIGHTS];  // direction the light travels
uniform vec3 u_lightColor[MAX_LIGHTS];      // diffuse colour x intensity
uniform vec3 u_lightSpecular[MAX_LIGHTS];   // specular colour x intensity
// Punctual lights (the file's own): 0 directional, 1 point, 2 spot. Point and spot lights stand
// at u_lightPosition and fade with the inverse square of the distance, to nothing at
// u_lightRange (0: no range); a spot's cone fades from its inner to its outer angle through
// u_lightCone = (1 / (cos inner - cos outer), -cos outer / (cos inner - cos outer)).
uniform int u_lightKind[MAX_LIGHTS];
uniform vec3 u_lightPosition[MAX_LIGHTS];
uniform float u_lightRange[MAX_LIGHTS];
uniform vec2 u_lightCone[MAX_LIGHTS];

// Environment lighting in place of the hemispheric light's sky and ground: diffuse from the
// irradiance cube (cosine-weighted mean radiance), specular from the prefiltered cube read at
// the roughness's level, scaled by the split-sum table.
uniform bool u_environmentOn;
uniform samplerCube u_environmentIrradiance;
uniform samplerCube u_environmentSpecular;
uniform sampler2D u_brdfTable;
uniform mat3 u_environmentRotation;  // world direction -> environment direction
uniform float u_environmentIntensity;
uniform float u_environmentMaxLod;

// The material layers' inputs, each compiled in only when a material uses the layer, and each
// layer's map (MAP_* lines) only when the material has it: a sampler costs a texture unit, of
// which a driver may give no more than 16.
#if defined(FEATURE_SPECULAR)
uniform float u_ior;  // 0: a Fresnel term of one throughout
uniform float u_specularFactor;
uniform vec3 u_specularColorFactor;
uniform TextureSlot u_specularSlot;
uniform TextureSlot u_specularColorSlot;
#if defined(MAP_SPECULAR)
uniform sampler2D u_specularTexture;
#endif
#if defined(MAP_SPECULAR_COLOR)
uniform sampler2D u_specularColorTexture;
#endif
#endif
#if defined(FEATURE_CLEARCOAT)
uniform float u_clearcoatFactor;
uniform float u_clearcoatRoughnessFactor;
uniform TextureSlot u_clearcoatSlot;
uniform TextureSlot u_clearcoatRoughnessSlot;
uniform TextureSlot u_clearcoatNormalSlot;
#if defined(MAP_CLEARCOAT)
uniform sampler2D u_clearcoatTexture;
#endif
#if defined(MAP_CLEARCOAT_ROUGHNESS)
uniform sampler2D u_clearcoatRoughnessTexture;
#endif
#if defined(MAP_CLEARCOAT_NORMAL)
uniform sampler2D u_clearcoatNormalTexture;
#endif
#endif
#if defined(FEATURE_SHEEN)
uniform vec3 u_sheenColorFactor;
uniform float u_sheenRoughnessFactor;
uniform TextureSlot u_sheenColorSlot;
uniform TextureSlot u_sheenRoughnessSlot;
#if defined(MAP_SHEEN_COLOR)
uniform sampler2D u_sheenColorTexture;
#endif
#if defined(MAP_SHEEN_ROUGHNESS)
uniform sampler2D u_sheenRoughnessTexture;
#endif
// The sheen's directional albedo E(cos theta, sheen roughness), integrated on the CPU.
uniform sampler2D u_sheenAlbedo;
#endif
#if defined(FEATURE_TRANSMISSION)
uniform float u_transmissionFactor;
uniform TextureSlot u_transmissionSlot;
#if defined(MAP_TRANSMISSION)
uniform sampler2D u_transmissionTexture;
#endif
uniform float u_thicknessFactor;
uniform TextureSlot u_thicknessSlot;
#if defined(MAP_THICKNESS)
uniform sampler2D u_thicknessTexture;
#endif
uniform float u_attenuationDistance;  // 0: nothing is absorbed
uniform vec3 u_attenuationColor;
// 20 / Abbe number: how far apart red, green and blue refract through a volume (0: together).
uniform float u_dispersion;
// What the frame showed before transmissive surfaces were drawn, as the scene target keeps it,
// with mipmaps for rough surfaces.
uniform sampler2D u_transmissionBackdrop;
uniform float u_backdropMaxLod;
uniform mat4 u_viewProjection;
// World units per unit of the file's own (the viewer scales models to fit): the attenuation
// distance is in the file's units.
uniform float u_worldPerFileUnit;
in float v_modelScale;
#endif
#if defined(FEATURE_IRIDESCENCE)
uniform float u_iridescenceFactor;
uniform float u_iridescenceIor;
uniform float u_iridescenceThicknessMinimum;
uniform float u_iridescenceThicknessMaximum;
uniform TextureSlot u_iridescenceSlot;
uniform TextureSlot u_iridescenceThicknessSlot;
#if defined(MAP_IRIDESCENCE)
uniform sampler2D u_iridescenceTexture;
#endif
#if defined(MAP_IRIDESCENCE_THICKNESS)
uniform sampler2D u_iridescenceThicknessTexture;
#endif
#endif
#if defined(FEATURE_ANISOTROPY)
uniform float u_anisotropyStrength;
uniform vec2 u_anisotropyRotation;  // (cos, sin)
uniform TextureSlot u_anisotropySlot;
#if defined(MAP_ANISOTROPY)
uniform sampler2D u_anisotropyTexture;
#endif
#endif
#if defined(FEATURE_SPECULAR_GLOSSINESS)
// Specular colour (F0) and glossiness; their map is read through the metallic-roughness slot.
uniform vec4 u_specularGlossinessFactor;
#endif
#if defined(FEATURE_DIFFUSE_TRANSMISSION)
uniform float u_diffuseTransmissionFactor;
uniform vec3 u_diffuseTransmissionColorFactor;
uniform TextureSlot u_diffuseTransmissionSlot;
uniform TextureSlot u_diffuseTransmissionColorSlot;
#if defined(MAP_DIFFUSE_TRANSMISSION)
uniform sampler2D u_diffuseTransmissionTexture;
#endif
#if defined(MAP_DIFFUSE_TRANSMISSION_COLOR)
uniform sampler2D u_diffuseTransmissionColorTexture;
#endif
#endif

vec2 slotUv(TextureSlot slot) {
  vec2 uv = slot.texCoord == 1 ? v_uv1 : v_uv0;
  return (slot.transform * vec3(uv, 1.0)).xy;
}

vec3 linearToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

// Light as the scene target keeps it: the sRGB curve, continued above white so that the image
// stage can still tell bright from brighter.
vec3 encodeLight(vec3 c) {
  c = clamp(c, 0.0, u_lightCeiling);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

// The inverse of encodeLight.
vec3 decodeLight(vec3 c) {
  c = max(c, vec3(0.0));
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

float max3(vec3 c) {
  return max(max(c.r, c.g), c.b);
}

float distributionGgx(float nh, float a2) {
  float d = nh * nh * (a2 - 1.0) + 1.0;
  return a2 / (PI * d * d);
}

float visibilitySmith(float nl, float nv, float a2) {
  float gv = nl * sqrt(nv * nv * (1.0 - a2) + a2);
  float gl = nv * sqrt(nl * nl * (1.0 - a2) + a2);
  float g = gv + gl;
  return g > 0.0 ? 0.5 / g : 0.0;
}

vec3 fresnelSchlick(vec3 f0, vec3 f90, float vh) {
  return f0 + (f90 - f0) * pow(clamp(1.0 - vh, 0.0, 1.0), 5.0);
}

// What a GGX surface of reflectance f0 (f90 = weight) reflects of light from its whole
// surroundings, from the split sum's table (scale, bias) = split: the single bounce with a
// Fresnel term made rough, plus the light that bounces between the microfacets before it leaves,
// which the single bounce loses (Fdez-Aguera 2019: the missing share 1 - (scale + bias) comes
// back as a geometric series of the mean Fresnel). Without it a rough metal lost up to half of
// what it reflects.
vec3 surroundingsReflectance(vec3 f0, float weight, float nv, float roughness, vec2 split) {
  vec3 fr = max(vec3(1.0 - roughness), f0) - f0;
  vec3 singleBounce = weight * ((f0 + fr * pow(1.0 - nv, 5.0)) * split.x + split.y);
  float missing = 1.0 - (split.x + split.y);
  vec3 meanFresnel = weight * (f0 + (1.0 - f0) / 21.0);
  return singleBounce + missing * singleBounce * meanFresnel / (1.0 - meanFresnel * missing);
}

// The direction from a surface point toward light i, and the share of the light's strength that
// arrives there.
float lightArrival(int i, vec3 position, out vec3 l) {
  if (u_lightKind[i] == 0) {
    l = normalize(-u_lightDirection[i]);
    return 1.0;
  }
  vec3 toLight = u_lightPosition[i] - position;
  float d2 = max(dot(toLight, toLight), 1e-8);
  l = toLight * inversesqrt(d2);
  float arrival = 1.0 / d2;
  if (u_lightRange[i] > 0.0) {
    float r2 = d2 / (u_lightRange[i] * u_lightRange[i]);
    arrival *= clamp(1.0 - r2 * r2, 0.0, 1.0);
  }
  if (u_lightKind[i] == 2) {
    float cone = clamp(dot(normalize(u_lightDirection[i]), -l) * u_lightCone[i].x +
                           u_lightCone[i].y, 0.0, 1.0);
    arrival *= cone * cone;
  }
  return arrival;
}

// A tangent frame (t, b, n) for a map read at `uv`: the vertex tangents when there are any,
// else from the screen-space derivatives of position and UV: the gradients of u and v along the
// surface, each times n . (dpdx x dpdy), whose sign the frame's handedness gives (n faces the
// viewer here).
mat3 tangentFrame(vec3 n, vec2 uv, vec3 dpdx, vec3 dpdy) {
  vec3 t, b;
  if (u_hasTangents && dot(v_tangent.xyz, v_tangent.xyz) > 0.0) {
    t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
    b = cross(n, t) * v_tangent.w;
    if (!gl_FrontFacing) { t = -t; b = -b; }
  } else {
    vec2 duvx = dFdx(uv);
    vec2 duvy = dFdy(uv);
    vec3 px = cross(dpdy, n);
    vec3 py = cross(n, dpdx);
    t = px * duvx.x + py * duvy.x;
    b = px * duvx.y + py * duvy.y;
    float scale = -u_frameHandedness * inversesqrt(max(dot(t, t), dot(b, b)) + 1e-20);
    t *= scale;
    b *= scale;
  }
  return mat3(t, b, n);
}

// A normal map's normal around `n`.
vec3 mappedNormal(vec3 n, TextureSlot slot, sampler2D map, vec3 dpdx, vec3 dpdy) {
  vec2 uv = slotUv(slot);
  vec3 tn = texture(map, uv).xyz * 2.0 - 1.0;
  tn.xy *= slot.scale;
  return normalize(tangentFrame(n, uv, dpdx, dpdy) * tn);
}

#if defined(FEATURE_SHEEN)
// The "Charlie" sheen distribution and visibility (Conty and Kulla); alpha is the sheen
// roughness, kept off zero where the exponent 1 / alpha would blow up.
float sheenDistribution(float nh, float alpha) {
  float invR = 1.0 / alpha;
  float sin2h = max(1.0 - nh * nh, 0.0);
  return (2.0 + invR) * pow(sin2h, invR * 0.5) / (2.0 * PI);
}

float sheenL(float x, float alpha) {
  float t = (1.0 - alpha) * (1.0 - alpha);
  float a = mix(21.5473, 25.3245, t);
  float b = mix(3.82987, 3.32435, t);
  float c = mix(0.19823, 0.16801, t);
  float d = mix(-1.97760, -1.27393, t);
  float e = mix(-4.32054, -4.85967, t);
  return a / (1.0 + b * pow(x, c)) + d * x + e;
}

float sheenLambda(float cosTheta, float alpha) {
  return abs(cosTheta) < 0.5 ? exp(sheenL(cosTheta, alpha))
                             : exp(2.0 * sheenL(0.5, alpha) - sheenL(1.0 - cosTheta, alpha));
}

float sheenVisibility(float nl, float nv, float alpha) {
  return 1.0 / ((1.0 + sheenLambda(nv, alpha) + sheenLambda(nl, alpha)) * (4.0 * nv * nl));
}

float sheenAlbedo(float cosTheta, float roughness) {
  return texture(u_sheenAlbedo, vec2(cosTheta, roughness)).r;
}
#endif

#if defined(FEATURE_IRIDESCENCE)
// Thin-film interference after Belcour and Barla in the approximation the iridescence extension
// gives: Schlick reflectances at both interfaces and an analytic spectral integration.
const mat3 XYZ_TO_REC709 = mat3(3.2404542, -0.9692660, 0.0556434, -1.5371385, 1.8760108,
                                -0.2040259, -0.4985314, 0.0415560, 1.0572252);

float sq(float x) {
  return x * x;
}
vec3 sq(vec3 x) {
  return x * x;
}

vec3 fresnel0ToIor(vec3 f0) {
  vec3 s = sqrt(f0);
  return (vec3(1.0) + s) / (vec3(1.0) - s);
}

vec3 iorToFresnel0(vec3 transmitted, float incident) {
  return sq((transmitted - vec3(incident)) / (transmitted + vec3(incident)));
}

float iorToFresnel0(float transmitted, float incident) {
  return sq((transmitted - incident) / (transmitted + incident));
}

vec3 evalSensitivity(float opd, vec3 shift) {
  float phase = 2.0 * PI * opd * 1.0e-9;
  vec3 val = vec3(5.4856e-13, 4.4201e-13, 5.2481e-13);
  vec3 pos = vec3(1.6810e+06, 1.7953e+06, 2.2084e+06);
  vec3 var = vec3(4.3278e+09, 9.3046e+09, 6.6121e+09);
  vec3 xyz = val * sqrt(2.0 * PI * var) * cos(pos * phase + shift) * exp(-sq(phase) * var);
  xyz.x += 9.7470e-14 * sqrt(2.0 * PI * 4.5282e+09) * cos(2.2399e+06 * phase + shift[0]) *
           exp(-4.5282e+09 * sq(phase));
  xyz /= 1.0685e-7;
  return XYZ_TO_REC709 * xyz;
}

vec3 iridescentFresnel(float outsideIor, float filmIor, vec3 baseF0, float thickness,
                       float cosTheta1) {
  float sinTheta2Sq = sq(outsideIor / filmIor) * (1.0 - sq(cosTheta1));
  float cosTheta2Sq = 1.0 - sinTheta2Sq;
  if (cosTheta2Sq < 0.0) return vec3(1.0);  // total internal reflection
  float cosTheta2 = sqrt(cosTheta2Sq);

  float r0 = iorToFresnel0(filmIor, outsideIor);
  float r12 = r0 + (1.0 - r0) * pow(1.0 - cosTheta1, 5.0);
  float t121 = 1.0 - r12;
  float phi12 = filmIor < outsideIor ? PI : 0.0;
  float phi21 = PI - phi12;

  vec3 baseIor = fresnel0ToIor(baseF0 + 0.0001);  // kept off 1
  vec3 r1 = iorToFresnel0(baseIor, filmIor);
  vec3 r23 = r1 + (vec3(1.0) - r1) * pow(1.0 - cosTheta2, 5.0);
  vec3 phi23 = vec3(baseIor.r < filmIor ? PI : 0.0, baseIor.g < filmIor ? PI : 0.0,
                    baseIor.b < filmIor ? PI : 0.0);

  float opd = 2.0 * filmIor * thickness * cosTheta2;
  vec3 phi = vec3(phi21) + phi23;
  vec3 r123 = clamp(r12 * r23, 1e-5, 0.9999);
  vec3 sr123 = sqrt(r123);
  vec3 rs = sq(t121) * r23 / (vec3(1.0) - r123);
  vec3 intensity = r12 + rs;
  vec3 cm = rs - t121;
  for (int m = 1; m <= 2; ++m) {
    cm *= sr123;
    intensity += cm * 2.0 * evalSensitivity(float(m) * opd, float(m) * phi);
  }
  return max(intensity, vec3(0.0));
}
#endif

#if defined(FEATURE_ANISOTROPY)
// Anisotropic GGX: alpha `at` along the anisotropy direction t, `ab` across it (along b).
float distributionGgxAnisotropic(float nh, float th, float bh, float at, float ab) {
  float a2 = at * ab;
  vec3 f = vec3(ab * th, at * bh, a2 * nh);
  float w2 = a2 / dot(f, f);
  return a2 * w2 * w2 / PI;
}

float visibilityGgxAnisotropic(float nl, float nv, float bv, float tv, float tl, float bl,
                               float at, float ab) {
  float gv = nl * length(vec3(at * tv, ab * bv, nv));
  float gl = nv * length(vec3(at * tl, ab * bl, nl));
  return clamp(0.5 / (gv + gl), 0.0, 1.0);
}
#endif

// The surface at this pixel, as every light reads it.
vec3 s_n;
vec3 s_v;
float s_nv;
float s_a2;
vec3 s_cDiff;
vec3 s_f0;
vec3 s_f90;
// What the lights' single-bounce GGX term gives back of the energy that multiple scattering
// keeps (1 + F0 (1 / E - 1), E the single bounce's albedo from the split-sum table); one where
// there is no table (no environment).
vec3 s_specularEnergy;
float s_transmission;
#if defined(FEATURE_DIFFUSE_TRANSMISSION)
// The share of the diffuse light that goes through the surface instead of back, and its
// colour (times the dielectric's share: metals let nothing through).
float s_diffuseTransmission;
vec3 s_diffuseTransmissionColor;
#endif
#if defined(FEATURE_IRIDESCENCE)
float s_iridescence;
vec3 s_iridescenceF;
#endif
#if defined(FEATURE_ANISOTROPY)
vec3 s_anisotropyT;
vec3 s_anisotropyB;
float s_at;
float s_ab;
#endif
#if defined(FEATURE_SHEEN)
vec3 s_sheenColor;
float s_sheenRoughness;
float s_sheenAlpha;
float s_sheenScaleView;
#endif
#if defined(FEATURE_CLEARCOAT)
vec3 s_clearcoatN;
float s_clearcoatNv;
float s_clearcoatA2;
float s_clearcoatWeight;
#endif

// What one light adds: it arrives from direction `l` (toward the light) with these diffuse and
// specular colours (intensity included).
vec3 shadeLight(vec3 l, vec3 diffuseLight, vec3 specularLight) {
  vec3 result = vec3(0.0);
  vec3 h = normalize(l + s_v);
  float nl = dot(s_n, l);
  if (nl > 0.0) {
    float nh = max(dot(s_n, h), 0.0);
    float vh = max(dot(s_v, h), 0.0);
    vec3 f = fresnelSchlick(s_f0, s_f90, vh);
    vec3 diffuseWeight = vec3(1.0) - f;
#if defined(FEATURE_IRIDESCENCE)
    // The film's colour takes Schlick's place by its strength; the base keeps what its
    // strongest channel leaves.
    vec3 filmF = mix(f, s_iridescenceF, s_iridescence);
    diffuseWeight = mix(diffuseWeight, vec3(1.0 - max3(filmF)), s_iridescence);
    f = filmF;
#endif
#if defined(FEATURE_ANISOTROPY)
    float d = distributionGgxAnisotropic(nh, dot(s_anisotropyT, h), dot(s_anisotropyB, h), s_at,
                                         s_ab);
    float vis = visibilityGgxAnisotropic(nl, s_nv, dot(s_anisotropyB, s_v),
                                         dot(s_anisotropyT, s_v), dot(s_anisotropyT, l),
                                         dot(s_anisotropyB, l), s_at, s_ab);
#else
    float d = distributionGgx(nh, s_a2);
    float vis = visibilitySmith(nl, s_nv, s_a2);
#endif
    vec3 diffuse = diffuseWeight * s_cDiff * (1.0 - s_transmission) / PI;
#if defined(FEATURE_DIFFUSE_TRANSMISSION)
    diffuse *= 1.0 - s_diffuseTransmission;
#endif
    result = PI * nl * (diffuse * diffuseLight + s_specularEnergy * f * d * vis * specularLight);
#if defined(FEATURE_SHEEN)
    float scale = min(s_sheenScaleView,
                      1.0 - max3(s_sheenColor) * sheenAlbedo(nl, s_sheenRoughness));
    result = result * scale + PI * nl * s_sheenColor * sheenDistribution(nh, s_sheenAlpha) *
                                  sheenVisibility(nl, s_nv, s_sheenAlpha) * specularLight;
#endif
  }
#if defined(FEATURE_DIFFUSE_TRANSMISSION)
  // Light from behind a thin surface: the diffuse share that goes through, Lambert on the far
  // side, less what the specular reflection on the viewer's side keeps.
  if (nl < 0.0) {
    vec3 weight = (vec3(1.0) - fresnelSchlick(s_f0, s_f90, s_nv)) * (1.0 - s_transmission);
    result += weight * s_diffuseTransmission * s_diffuseTransmissionColor * -nl * diffuseLight;
  }
#endif
#if defined(FEATURE_CLEARCOAT)
  result *= 1.0 - s_clearcoatWeight;
  float cnl = dot(s_clearcoatN, l);
  if (cnl > 0.0) {
    float cnh = max(dot(s_clearcoatN, h), 0.0);
    result += s_clearcoatWeight * PI * cnl * distributionGgx(cnh, s_clearcoatA2) *
              visibilitySmith(cnl, s_clearcoatNv, s_clearcoatA2) * specularLight;
  }
#endif
  return result;
}

#if defined(FEATURE_TRANSMISSION)
// What the backdrop shows where a ray refracted with `ior` leaves the volume after `path`
// (straight behind for thin walls), blurred by the roughness.
vec3 backdropThrough(vec3 n, vec3 v, float path, float ior, float roughness) {
  vec3 exitPoint = v_worldPosition;
  if (path > 0.0) {
    vec3 ray = refract(-v, n, 1.0 / max(ior, 1.0));
    if (dot(ray, ray) == 0.0) ray = -v;
    exitPoint += normalize(ray) * path;
  }
  vec4 clip = u_viewProjection * vec4(exitPoint, 1.0);
  vec2 uv = clip.w > 0.0 ? clip.xy / clip.w * 0.5 + 0.5 : gl_FragCoord.xy;
  return decodeLight(textureLod(u_transmissionBackdrop, uv, roughness * u_backdropMaxLod).rgb);
}

// The light that comes through the surface: the backdrop behind it, read where the refracted
// ray leaves the volume, tinted by the (non-metal part of the) base colour and absorbed along
// the way.
vec3 transmittedLight(vec3 n, vec3 v, float roughness, vec3 baseColor, float ior) {
  float thickness = u_thicknessFactor;
#if defined(MAP_THICKNESS)
  if (u_thicknessSlot.present) thickness *= texture(u_thicknessTexture, slotUv(u_thicknessSlot)).g;
#endif
  float path = thickness * v_modelScale;
  vec3 light = backdropThrough(n, v, path, ior, roughness);
  // Dispersion: red and blue leave where their own index of refraction bends them, spread by
  // (ior - 1) 0.025 dispersion either side of green's.
  float spread = path > 0.0 ? (max(ior, 1.0) - 1.0) * 0.025 * u_dispersion : 0.0;
  if (spread > 0.0) {
    light.r = backdropThrough(n, v, path, ior - spread, roughness).r;
    light.b = backdropThrough(n, v, path, ior + spread, roughness).b;
  }
  // Beer's law: the attenuation colour is what is left after the attenuation distance.
  if (u_attenuationDistance > 0.0 && path > 0.0)
    light *= pow(max(u_attenuationColor, vec3(1e-6)),
                 vec3(path / (u_worldPerFileUnit * u_attenuationDistance)));
  return light * baseColor;
}
#endif

void main() {
  vec4 base = u_baseColorFactor * v_color;
  if (u_baseColorSlot.present) base *= texture(u_baseColorTexture, slotUv(u_baseColorSlot));

  if (u_channel == 1) {
    fragColor = vec4(linearToSrgb(base.rgb), 1.0);
    return;
  }
  if (u_channel == 7) {
    // The checker's top row lies at v = 1.
    fragColor = vec4(texture(u_checkerTexture, vec2(v_uv0.x, 1.0 - v_uv0.y)).rgb, 1.0);
    return;
  }
  if (u_channel == 8) {
    fragColor = vec4(u_hasColors ? v_color.rgb : vec3(0.5), 1.0);
    return;
  }
  if (u_channel == 9) {
    fragColor = vec4(u_flatColor, 1.0);
    return;
  }

  if (u_channel == 0 && u_alphaMode == 1 && base.a < u_alphaCutoff) discard;
  float alpha = u_alphaMode == 2 ? base.a : 1.0;

  if (u_unlit && u_channel == 0) {
    fragColor = vec4(encodeLight(base.rgb), alpha);
    return;
  }

  vec3 dpdx = dFdx(v_worldPosition);
  vec3 dpdy = dFdy(v_worldPosition);
  // Without normals, the flat normal of the side in view: toward the viewer on front faces and,
  // flipped, on the back faces of double-sided surfaces alike.
  vec3 n = u_hasNormals ? normalize(v_normal)
                        : normalize(cross(dpdx, dpdy)) * -u_frameHandedness;
  if (u_hasNormals && !gl_FrontFacing) n = -n;
  // The clear coat keeps this normal unless it has a normal map of its own.
  vec3 surfaceNormal = n;
  if (u_normalSlot.present) n = mappedNormal(n, u_normalSlot, u_normalTexture, dpdx, dpdy);
  if (u_channel == 6) {
    fragColor = vec4(0.5 + 0.5 * normalize(u_normalToGltf * n), 1.0);
    return;
  }

#if defined(FEATURE_SPECULAR_GLOSSINESS)
  // No metal: the specular colour is the reflectance itself; roughness is 1 - glossiness.
  vec3 glossySpecular = u_specularGlossinessFactor.rgb;
  float glossiness = u_specularGlossinessFactor.a;
  if (u_metallicRoughnessSlot.present) {
    vec4 sg = texture(u_metallicRoughnessTexture, slotUv(u_metallicRoughnessSlot));
    glossySpecular *= sg.rgb;
    glossiness *= sg.a;
  }
  float metallic = 0.0;
  float roughness = 1.0 - glossiness;
#else
  float metallic = u_metallicFactor;
  float roughness = u_roughnessFactor;
  if (u_metallicRoughnessSlot.present) {
    vec4 mr = texture(u_metallicRoughnessTexture, slotUv(u_metallicRoughnessSlot));
    roughness *= mr.g;
    metallic *= mr.b;
  }
#endif
  metallic = clamp(metallic, 0.0, 1.0);
  roughness = clamp(roughness, 0.0, 1.0);
  if (u_channel == 2 || u_channel == 3) {
    fragColor = vec4(vec3(u_channel == 2 ? metallic : roughness), 1.0);
    return;
  }
  if (u_channel == 4) {
    vec3 e = u_emissive;
    if (u_emissiveSlot.present) e *= texture(u_emissiveTexture, slotUv(u_emissiveSlot)).rgb;
    fragColor = vec4(linearToSrgb(e), 1.0);
    return;
  }
  if (u_channel == 5) {
    float occlusion = 1.0;
    if (u_occlusionSlot.present)
      occlusion = 1.0 + u_occlusionSlot.scale *
                            (texture(u_occlusionTexture, slotUv(u_occlusionSlot)).r - 1.0);
    fragColor = vec4(vec3(occlusion), 1.0);
    return;
  }
  float a = max(roughness * roughness, 0.002);
  s_n = n;
  s_v = normalize(u_cameraPosition - v_worldPosition);
  s_nv = max(abs(dot(n, s_v)), 1e-4);
  s_a2 = a * a;
  vec3 v = s_v;
  float nv = s_nv;

  // The dielectric's reflectance at normal and grazing incidence: glass's (0.04, 1) unless the
  // material gives its index of refraction or specular strength and colour.
  vec3 dielectricColor = vec3(0.04);  // the dielectric's F0 before the specular strength
  float specularWeight = 1.0;
  float ior = 1.5;
#if defined(FEATURE_SPECULAR)
  vec3 specularColor = u_specularColorFactor;
#if defined(MAP_SPECULAR_COLOR)
  if (u_specularColorSlot.present)
    specularColor *= texture(u_specularColorTexture, slotUv(u_specularColorSlot)).rgb;
#endif
  specularWeight = u_specularFactor;
#if defined(MAP_SPECULAR)
  if (u_specularSlot.present)
    specularWeight *= texture(u_specularTexture, slotUv(u_specularSlot)).a;
#endif
  ior = u_ior;
  float iorF0 = ior == 0.0 ? 1.0 : pow((ior - 1.0) / (ior + 1.0), 2.0);
  dielectricColor = min(vec3(iorF0) * specularColor, vec3(1.0));
#endif
#if defined(FEATURE_SPECULAR_GLOSSINESS)
  // F0 is the specular colour, reflected fully at grazing angles; the diffuse colour keeps what
  // the strongest of its channels leaves.
  dielectricColor = glossySpecular;
  specularWeight = 1.0;
  base.rgb *= 1.0 - max3(glossySpecular);
#endif
  vec3 dielectricF0 = dielectricColor * specularWeight;
  s_cDiff = mix(base.rgb, vec3(0.0), metallic);
  s_f0 = mix(dielectricF0, base.rgb, metallic);
  s_f90 = vec3(mix(specularWeight, 1.0, metallic));
  s_specularEnergy = vec3(1.0);
  if (u_environmentOn) {
    vec2 split = texture(u_brdfTable, vec2(nv, roughness)).rg;
    s_specularEnergy += s_f0 * (1.0 / max(split.x + split.y, 0.05) - 1.0);
  }

#if defined(FEATURE_TRANSMISSION)
  s_transmission = u_transmissionFactor;
#if defined(MAP_TRANSMISSION)
  if (u_transmissionSlot.present)
    s_transmission *= texture(u_transmissionTexture, slotUv(u_transmissionSlot)).r;
#endif
  s_transmission = clamp(s_transmission, 0.0, 1.0);
#else
  s_transmission = 0.0;
#endif

#if defined(FEATURE_DIFFUSE_TRANSMISSION)
  s_diffuseTransmission = u_diffuseTransmissionFactor;
#if defined(MAP_DIFFUSE_TRANSMISSION)
  if (u_diffuseTransmissionSlot.present)
    s_diffuseTransmission *=
        texture(u_diffuseTransmissionTexture, slotUv(u_diffuseTransmissionSlot)).a;
#endif
  s_diffuseTransmission = clamp(s_diffuseTransmission, 0.0, 1.0);
  vec3 diffuseTransmissionColor = u_diffuseTransmissionColorFactor;
#if defined(MAP_DIFFUSE_TRANSMISSION_COLOR)
  if (u_diffuseTransmissionColorSlot.present)
    diffuseTransmissionColor *=
        texture(u_diffuseTransmissionColorTexture, slotUv(u_diffuseTransmissionColorSlot)).rgb;
#endif
  s_diffuseTransmissionColor = diffuseTransmissionColor * (1.0 - metallic);
#endif

#if defined(FEATURE_IRIDESCENCE)
  s_iridescence = u_iridescenceFactor;
#if defined(MAP_IRIDESCENCE)
  if (u_iridescenceSlot.present)
    s_iridescence *= texture(u_iridescenceTexture, slotUv(u_iridescenceSlot)).r;
#endif
  float filmThickness = u_iridescenceThicknessMaximum;
#if defined(MAP_IRIDESCENCE_THICKNESS)
  if (u_iridescenceThicknessSlot.present)
    filmThickness = mix(u_iridescenceThicknessMinimum, u_iridescenceThicknessMaximum,
                        texture(u_iridescenceThicknessTexture,
                                slotUv(u_iridescenceThicknessSlot)).g);
#endif
  s_iridescenceF = iridescentFresnel(1.0, u_iridescenceIor, s_f0, filmThickness, nv);
#endif

  vec3 reflectionNormal = n;
#if defined(FEATURE_ANISOTROPY)
  float anisotropy = u_anisotropyStrength;
  vec2 direction = vec2(1.0, 0.0);
#if defined(MAP_ANISOTROPY)
  vec2 anisotropyUv = u_anisotropySlot.present ? slotUv(u_anisotropySlot) : v_uv0;
  if (u_anisotropySlot.present) {
    vec3 t = texture(u_anisotropyTexture, anisotropyUv).rgb;
    direction = t.rg * 2.0 - 1.0;
    anisotropy *= t.b;
  }
#else
  vec2 anisotropyUv = v_uv0;
#endif
  direction = mat2(u_anisotropyRotation.x, u_anisotropyRotation.y, -u_anisotropyRotation.y,
                   u_anisotropyRotation.x) *
              direction;
  s_anisotropyT = normalize(tangentFrame(n, anisotropyUv, dpdx, dpdy) * vec3(direction, 0.0));
  s_anisotropyB = normalize(cross(n, s_anisotropyT));
  s_at = mix(a, 1.0, anisotropy * anisotropy);
  s_ab = a;
  // Reflections of the environment from a normal bent across the anisotropy direction.
  vec3 bentT = cross(s_anisotropyB, v);
  vec3 bentN = cross(bentT, s_anisotropyB);
  float bend = pow(1.0 - anisotropy * (1.0 - roughness), 4.0);
  reflectionNormal = normalize(mix(bentN, n, bend));
#endif

#if defined(FEATURE_SHEEN)
  s_sheenColor = u_sheenColorFactor;
#if defined(MAP_SHEEN_COLOR)
  if (u_sheenColorSlot.present)
    s_sheenColor *= texture(u_sheenColorTexture, slotUv(u_sheenColorSlot)).rgb;
#endif
  s_sheenRoughness = u_sheenRoughnessFactor;
#if defined(MAP_SHEEN_ROUGHNESS)
  if (u_sheenRoughnessSlot.present)
    s_sheenRoughness *= texture(u_sheenRoughnessTexture, slotUv(u_sheenRoughnessSlot)).a;
#endif
  s_sheenRoughness = clamp(s_sheenRoughness, 0.0, 1.0);
  s_sheenAlpha = max(s_sheenRoughness, 0.07);
  s_sheenScaleView = 1.0 - max3(s_sheenColor) * sheenAlbedo(nv, s_sheenRoughness);
#endif

#if defined(FEATURE_CLEARCOAT)
  float clearcoat = u_clearcoatFactor;
#if defined(MAP_CLEARCOAT)
  if (u_clearcoatSlot.present)
    clearcoat *= texture(u_clearcoatTexture, slotUv(u_clearcoatSlot)).r;
#endif
  float clearcoatRoughness = u_clearcoatRoughnessFactor;
#if defined(MAP_CLEARCOAT_ROUGHNESS)
  if (u_clearcoatRoughnessSlot.present)
    clearcoatRoughness *=
        texture(u_clearcoatRoughnessTexture, slotUv(u_clearcoatRoughnessSlot)).g;
#endif
  clearcoatRoughness = clamp(clearcoatRoughness, 0.0, 1.0);
  s_clearcoatN = surfaceNormal;
#if defined(MAP_CLEARCOAT_NORMAL)
  if (u_clearcoatNormalSlot.present)
    s_clearcoatN = mappedNormal(surfaceNormal, u_clearcoatNormalSlot, u_clearcoatNormalTexture,
                                dpdx, dpdy);
#endif
  float clearcoatA = max(clearcoatRoughness * clearcoatRoughness, 0.002);
  s_clearcoatA2 = clearcoatA * clearcoatA;
  s_clearcoatNv = max(abs(dot(s_clearcoatN, v)), 1e-4);
  // The coat covers the base by its strength times its Fresnel term at the viewing angle.
  s_clearcoatWeight = clamp(clearcoat, 0.0, 1.0) * (0.04 + 0.96 * pow(1.0 - s_clearcoatNv, 5.0));
#endif

  vec3 color = vec3(0.0);
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    if (i >= u_lightCount) break;
    vec3 l;
    float arrival = lightArrival(i, v_worldPosition, l);
    if (arrival <= 0.0) continue;
    color += arrival * shadeLight(l, u_lightColor[i], u_lightSpecular[i]);
  }

  // The surroundings: the environment, or the hemispheric light's sky and ground.
  vec3 ambient = vec3(0.0);
  if (u_environmentOn) {
    vec3 r = reflect(-v, reflectionNormal);
    vec3 diffuseLight = texture(u_environmentIrradiance, u_environmentRotation * n).rgb;
    vec3 specularLight = textureLod(u_environmentSpecular, u_environmentRotation * r,
                                    roughness * u_environmentMaxLod).rgb;
    vec2 split = texture(u_brdfTable, vec2(nv, roughness)).rg;
    // The dielectric and the metal apart, then mixed by metalness: the dielectric's diffuse
    // keeps what its reflection leaves.
    vec3 dielectricF = surroundingsReflectance(dielectricColor, specularWeight, nv, roughness,
                                               split);
    vec3 metalF = surroundingsReflectance(base.rgb, 1.0, nv, roughness, split);
#if defined(FEATURE_IRIDESCENCE)
    vec3 filmF = s_iridescenceF * (split.x + split.y);
    dielectricF = mix(dielectricF, filmF, s_iridescence);
    metalF = mix(metalF, filmF, s_iridescence);
#endif
    vec3 diffuseBack = base.rgb * diffuseLight;
#if defined(FEATURE_DIFFUSE_TRANSMISSION)
    // What comes through from the surroundings behind the surface.
    vec3 behindLight = texture(u_environmentIrradiance, u_environmentRotation * -n).rgb;
    diffuseBack = mix(diffuseBack, diffuseTransmissionColor * behindLight, s_diffuseTransmission);
#endif
    vec3 dielectric = mix(diffuseBack * (1.0 - s_transmission), specularLight, dielectricF);
    ambient = u_environmentIntensity * mix(dielectric, specularLight * metalF, metallic);
#if defined(FEATURE_SHEEN)
    ambient = ambient * s_sheenScaleView + u_environmentIntensity * s_sheenColor *
                                               sheenAlbedo(nv, s_sheenRoughness) * diffuseLight;
#endif
#if defined(FEATURE_CLEARCOAT)
    vec3 rc = reflect(-v, s_clearcoatN);
    vec3 coatLight = textureLod(u_environmentSpecular, u_environmentRotation * rc,
                                clearcoatRoughness * u_environmentMaxLod).rgb;
    vec2 coatSplit = texture(u_brdfTable, vec2(s_clearcoatNv, clearcoatRoughness)).rg;
    ambient = ambient * (1.0 - s_clearcoatWeight) + u_environmentIntensity * s_clearcoatWeight *
                                                        coatLight * (coatSplit.x + coatSplit.y);
#endif
  } else {
    float hemi = 0.5 + 0.5 * dot(n, normalize(u_hemiDirection));
    vec3 hemiLight = mix(u_hemiGround, u_hemiSky, hemi);
    vec3 diffuseBack = s_cDiff * hemiLight;
#if defined(FEATURE_DIFFUSE_TRANSMISSION)
    vec3 behindLight = mix(u_hemiGround, u_hemiSky, 1.0 - hemi);
    diffuseBack = mix(diffuseBack, s_diffuseTransmissionColor * behindLight, s_diffuseTransmission);
#endif
    ambient = diffuseBack * (1.0 - s_transmission);
#if defined(FEATURE_SHEEN)
    ambient = ambient * s_sheenScaleView + s_sheenColor * sheenAlbedo(nv, s_sheenRoughness) * hemiLight;
#endif
#if defined(FEATURE_CLEARCOAT)
    ambient *= 1.0 - s_clearcoatWeight;
#endif
    // Its highlight, from its direction (the coat and sheen see it too).
    ambient += shadeLight(normalize(u_hemiDirection), vec3(0.0), u_hemiSpecular);
  }
  color += ambient;

#if defined(FEATURE_TRANSMISSION)
  // Light through the surface: what the dielectric does not reflect, by the transmission.
  vec3 throughWeight = s_transmission * (vec3(1.0) - fresnelSchlick(s_f0, s_f90, nv));
  vec3 through = throughWeight * transmittedLight(n, v, roughness, s_cDiff, ior);
#if defined(FEATURE_CLEARCOAT)
  through *= 1.0 - s_clearcoatWeight;
#endif
  color += through;
#endif

  if (u_occlusionSlot.present) {
    float ao = texture(u_occlusionTexture, slotUv(u_occlusionSlot)).r;
    color *= 1.0 + u_occlusionSlot.scale * (ao - 1.0);
  }

  vec3 emissive = u_emissive;
  if (u_emissiveSlot.present) emissive *= texture(u_emissiveTexture, slotUv(u_emissiveSlot)).rgb;
#if defined(FEATURE_CLEARCOAT)
  emissive *= 1.0 - s_clearcoatWeight;
#endif
  color += emissive;

  fragColor = vec4(encodeLight(color), alpha);
}
