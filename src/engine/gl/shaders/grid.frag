#version 330 core
// The procedural ground grid: anti-aliased lines every grid unit, every fifth one stronger,
// faded where lines crowd together in the distance. Colours are written as they are given.
in vec3 v_worldPosition;
in vec3 v_normal;
out vec4 fragColor;

uniform vec3 u_mainColor;
uniform vec3 u_lineColor;
uniform float u_gridRatio;
uniform float u_majorUnitFrequency;
uniform float u_minorUnitVisibility;
uniform float u_opacity;
uniform vec3 u_gridOffset;

const float PI = 3.14159265358979;

float line(float p, float dp, float normalComponent) {
  float nearest = floor(p + 0.5);
  float f = p - nearest;
  float w = max(sqrt(2.0) * dp, 1e-6);
  float coverage = 0.5 + 0.5 * cos(PI * clamp(f / w, -1.0, 1.0));
  float major = abs(mod(nearest, u_majorUnitFrequency)) < 0.5 ? 1.0 : u_minorUnitVisibility;
  float fade = clamp(1.0 / (w + 1.0) - 0.1, 0.0, 1.0);
  float facing = clamp(1.0 - 3.0 * pow(abs(normalComponent), 3.0), 0.0, 1.0);
  return coverage * major * fade * facing;
}

void main() {
  vec3 p = (v_worldPosition + u_gridOffset) / u_gridRatio;
  vec3 dx = dFdx(p);
  vec3 dy = dFdy(p);
  vec3 n = normalize(v_normal);
  float grid = line(p.x, length(vec2(dx.x, dy.x)), n.x) +
               line(p.y, length(vec2(dx.y, dy.y)), n.y) +
               line(p.z, length(vec2(dx.z, dy.z)), n.z);
  grid = clamp(grid, 0.0, 1.0);
  vec3 color = mix(u_mainColor, u_lineColor, grid);
  float alpha = clamp(u_opacity * grid, 0.0, 1.0);
  fragColor = vec4(color, alpha);
}
