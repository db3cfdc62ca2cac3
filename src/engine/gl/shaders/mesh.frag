#version 330 core
// Metallic-roughness shading after the glTF 2.0 BRDF: Lambert diffuse, GGX distribution,
// height-correlated Smith visibility and Schlick Fresnel. A light of intensity I gives the
// irradiance pi * I, so a white diffuse surface facing a light of intensity 1 shows white.
in vec3 v_worldPosition;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_color;

out vec4 fragColor;

const float PI = 3.14159265358979;
const int MAX_LIGHTS = 4;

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

vec3 fresnelSchlick(vec3 f0, float vh) {
  return f0 + (vec3(1.0) - f0) * pow(clamp(1.0 - vh, 0.0, 1.0), 5.0);
}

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

  if (u_normalSlot.present) {
    vec2 uv = slotUv(u_normalSlot);
    vec3 t, b;
    if (u_hasTangents && dot(v_tangent.xyz, v_tangent.xyz) > 0.0) {
      t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
      b = cross(n, t) * v_tangent.w;
      if (!gl_FrontFacing) { t = -t; b = -b; }
    } else {
      // Tangent frame from the screen-space derivatives of position and UV: the gradients of u
      // and v along the surface, each times n . (dpdx x dpdy), whose sign the frame's
      // handedness gives (n faces the viewer here).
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
    vec3 tn = texture(u_normalTexture, uv).xyz * 2.0 - 1.0;
    tn.xy *= u_normalSlot.scale;
    n = normalize(mat3(t, b, n) * tn);
  }
  if (u_channel == 6) {
    fragColor = vec4(0.5 + 0.5 * normalize(u_normalToGltf * n), 1.0);
    return;
  }

  float metallic = u_metallicFactor;
  float roughness = u_roughnessFactor;
  if (u_metallicRoughnessSlot.present) {
    vec4 mr = texture(u_metallicRoughnessTexture, slotUv(u_metallicRoughnessSlot));
    roughness *= mr.g;
    metallic *= mr.b;
  }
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
  float a2 = a * a;

  vec3 cDiff = mix(base.rgb, vec3(0.0), metallic);
  vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
  vec3 v = normalize(u_cameraPosition - v_worldPosition);
  float nv = max(abs(dot(n, v)), 1e-4);

  vec3 color = vec3(0.0);
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    if (i >= u_lightCount) break;
    vec3 l = normalize(-u_lightDirection[i]);
    float nl = dot(n, l);
    if (nl <= 0.0) continue;
    vec3 h = normalize(l + v);
    float nh = max(dot(n, h), 0.0);
    float vh = max(dot(v, h), 0.0);
    vec3 f = fresnelSchlick(f0, vh);
    vec3 diffuse = (vec3(1.0) - f) * cDiff / PI;
    vec3 specular = f * distributionGgx(nh, a2) * visibilitySmith(nl, nv, a2);
    color += PI * nl * (diffuse * u_lightColor[i] + specular * u_lightSpecular[i]);
  }

  if (u_environmentOn) {
    vec3 r = reflect(-v, n);
    vec3 diffuseLight = texture(u_environmentIrradiance, u_environmentRotation * n).rgb;
    vec3 specularLight = textureLod(u_environmentSpecular, u_environmentRotation * r,
                                    roughness * u_environmentMaxLod).rgb;
    vec2 split = texture(u_brdfTable, vec2(nv, roughness)).rg;
    color += u_environmentIntensity * (cDiff * diffuseLight + specularLight * (f0 * split.x + split.y));
  } else {
    // The hemispheric light: a blend of sky and ground by the normal, plus a highlight from its
    // direction.
    float hemi = 0.5 + 0.5 * dot(n, normalize(u_hemiDirection));
    color += cDiff * mix(u_hemiGround, u_hemiSky, hemi);
    vec3 l = normalize(u_hemiDirection);
    float nl = dot(n, l);
    if (nl > 0.0) {
      vec3 h = normalize(l + v);
      vec3 f = fresnelSchlick(f0, max(dot(v, h), 0.0));
      color += PI * nl * f * distributionGgx(max(dot(n, h), 0.0), a2) *
               visibilitySmith(nl, nv, a2) * u_hemiSpecular;
    }
  }

  if (u_occlusionSlot.present) {
    float ao = texture(u_occlusionTexture, slotUv(u_occlusionSlot)).r;
    color *= 1.0 + u_occlusionSlot.scale * (ao - 1.0);
  }

  vec3 emissive = u_emissive;
  if (u_emissiveSlot.present) emissive *= texture(u_emissiveTexture, slotUv(u_emissiveSlot)).rgb;
  color += emissive;

  fragColor = vec4(encodeLight(color), alpha);
}
