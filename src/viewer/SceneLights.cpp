/*
 * Builds the lighting from two independent sources: a fixed rig of one sky light and three
 * directional lights, and the lights that the model's nodes carry. For the rig, a role becomes a
 * list position, and writes go through that lookup; the look is applied last, over the starting
 * values, and can be applied again later to the same lights. The node lights are worked out afresh
 * on each call and keep no state.
 */
#include "viewer/SceneLights.h"

#include <algorithm>
#include <cassert>

#include "engine/gl/Shaders.h"

namespace ombrix {

namespace gl = engine::gl;

namespace {

// Positions in the directional list: made in this order below, and read only through roles.
std::size_t slot(LightRole role) {
  switch (role) {
    case LightRole::Key:
      return 0;
    case LightRole::Fill:
      return 1;
    case LightRole::Rim:
      return 2;
    case LightRole::Sky:
      break;
  }
  // With assertions compiled out, Sky would yield position 0, the key light, so callers must pass
  // only the other three roles.
  assert(false && "the sky light is not directional");
  return 0;
}

}  // namespace

gl::SceneLighting makeSceneLights(const EnvironmentLook& look) {
  gl::SceneLighting l;
  // Intensities and the ground colour that the environment sets come from `look`.
  l.hemi.name = "hemiLight";
  l.hemi.direction = {0, 1, 0};
  l.hemi.diffuse = {1, 1, 1};
  l.hemi.specular = {0.3f, 0.3f, 0.35f};
  // The list needs its three entries before the first directionalLight call, since at() throws on
  // a position past the end.
  l.directional.resize(3);
  directionalLight(l, LightRole::Key) = {"dirLight", {-1, -2, 1}, 1.0f,
                                         {1, 1, 1},  {1, 1, 1},   {5, 10, 5}};
  directionalLight(l, LightRole::Fill) = {"fillLight", {1, 0.5f, -1},       0.4f,
                                          {1, 1, 1},   {0.5f, 0.5f, 0.55f}, {0, 0, 0}};
  directionalLight(l, LightRole::Rim) = {"rimLight", {0, -0.5f, -1},     0.3f,
                                         {1, 1, 1},  {0.6f, 0.6f, 0.7f}, {0, 0, 0}};
  applyEnvironmentLook(l, look);
  return l;
}

gl::DirectionalLight& directionalLight(gl::SceneLighting& lights, LightRole role) {
  return lights.directional.at(slot(role));
}

void applyEnvironmentLook(gl::SceneLighting& lights, const EnvironmentLook& look) {
  lights.hemi.intensity = look.skyIntensity;
  lights.hemi.groundColor = {look.skyGroundColor[0], look.skyGroundColor[1],
                             look.skyGroundColor[2]};
  directionalLight(lights, LightRole::Key).intensity = look.keyIntensity;
}

std::vector<gl::PunctualLight> fileLights(const engine::Model& model, double fitFactor) {
  std::vector<gl::PunctualLight> out;
  // A zero, negative or NaN factor counts as 1, which leaves the strengths in file units.
  const float fit = static_cast<float>(fitFactor > 0 ? fitFactor : 1);
  constexpr float kRightAngle = 1.5707964f;
  for (std::size_t n = 0; n < model.nodes.size(); ++n) {
    const int index = model.nodes[n].light;
    if (index < 0 || static_cast<std::size_t>(index) >= model.lights.size()) continue;
    if (!model.shownByFile(static_cast<int>(n))) continue;  // the file hides it: it lights nothing
    // Tested after the skips, so hidden nodes and bad indices use up no place.
    if (out.size() >= static_cast<std::size_t>(gl::shaders::kMaxDirectionalLights)) break;
    const engine::Light& light = model.lights[static_cast<std::size_t>(index)];
    const glm::mat4 world = model.worldMatrix(static_cast<int>(n));
    gl::PunctualLight l;
    l.position = glm::vec3(world[3]);
    // glTF lights shine along their local -Z; the 0 in w keeps the node's translation out. A node
    // scaled to nothing gives a zero vector, which cannot be normalized, hence the fallback.
    const glm::vec3 forward(world * glm::vec4(0, 0, -1, 0));
    l.direction = glm::length(forward) > 0 ? glm::normalize(forward) : glm::vec3(0, -1, 0);
    l.color = glm::max(light.color, glm::vec3(0)) * std::max(light.intensity, 0.0f);
    switch (light.type) {
      case engine::Light::Type::Directional:
        l.kind = gl::PunctualLight::Kind::Directional;
        break;
      case engine::Light::Type::Point:
        l.kind = gl::PunctualLight::Kind::Point;
        break;
      case engine::Light::Type::Spot:
        l.kind = gl::PunctualLight::Kind::Spot;
        break;
    }
    if (l.kind != gl::PunctualLight::Kind::Directional) {
      // Light falls off with the square of distance. With fit 2, intensity 9 seen from 3 file
      // units gives 9/9 = 1, and 36 seen from 6 world units gives 36/36 = 1.
      l.color *= fit * fit;
      l.range = light.range > 0 ? light.range * fit : 0;
    }
    l.outerCone = std::clamp(light.outerConeAngle, 1e-3f, kRightAngle);
    // The outer cone is clamped first because it is the upper limit here: outer 2.0 becomes
    // 1.5707964, and an inner of 1.8 then stops there too.
    l.innerCone = std::clamp(light.innerConeAngle, 0.0f, l.outerCone);
    out.push_back(l);
  }
  return out;
}

}  // namespace ombrix
