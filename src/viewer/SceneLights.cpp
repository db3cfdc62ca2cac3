#include "viewer/SceneLights.h"

#include <cassert>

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

}  // namespace ombrix
