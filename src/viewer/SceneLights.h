// The scene's four fixed lights: how they are made, which one plays which part, and what an
// environment preset changes in them. Parts are typed roles, never looked up by the lights'
// names (which are kept only for logs and the engine's records).
#pragma once

#include "engine/gl/SceneRenderer.h"
#include "state/DisplaySettings.h"

namespace ombrix {

enum class LightRole {
  Sky,   // "hemiLight": sky and ground colours, blended by the surface normal
  Key,   // "dirLight": the main directional light
  Fill,  // "fillLight"
  Rim,   // "rimLight"
};

// The four lights as the scene starts, lit as `look` says (the start environment's look).
engine::gl::SceneLighting makeSceneLights(const EnvironmentLook& look);

// The directional light that plays `role` (Key, Fill or Rim) in lights made above.
engine::gl::DirectionalLight& directionalLight(engine::gl::SceneLighting& lights, LightRole role);

// What a preset changes: the sky light's intensity and ground colour, the key light's
// intensity. Fill and rim never change.
void applyEnvironmentLook(engine::gl::SceneLighting& lights, const EnvironmentLook& look);

// The lights the model's nodes carry (KHR_lights_punctual), in world space as the nodes stand
// now. Strengths stay in the file's units: `fitFactor` (world units per file unit) scales the
// point and spot lights so that they fall off with the file's distances, and their ranges. Out of
// range values are held to what the extension allows; at most kMaxDirectionalLights are kept,
// in node order.
std::vector<engine::gl::PunctualLight> fileLights(const engine::Model& model, double fitFactor);

}  // namespace ombrix
