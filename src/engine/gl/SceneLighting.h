// The scene's lights as the renderer takes them: one hemispheric light and up to four
// directional ones.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace ombrix::engine::gl {

struct HemisphericLight {
  std::string name;
  glm::vec3 direction{0, 1, 0};  // toward the sky
  float intensity = 1;
  glm::vec3 diffuse{1};
  glm::vec3 groundColor{0};
  glm::vec3 specular{1};
};

struct DirectionalLight {
  std::string name;
  glm::vec3 direction{0, -1, 0};  // the direction the light travels
  float intensity = 1;
  glm::vec3 diffuse{1};
  glm::vec3 specular{1};
  glm::vec3 position{0};  // kept for shadow casting, which the viewer does not do
};

// A light of the model's file (KHR_lights_punctual) in world space. `color` is the light's
// colour times its intensity in the file's units (lux for directional lights; candela for point
// and spot lights, scaled so that the inverse square law holds in the file's distances).
struct PunctualLight {
  enum class Kind { Directional = 0, Point = 1, Spot = 2 };
  Kind kind = Kind::Point;
  glm::vec3 position{0};
  glm::vec3 direction{0, -1, 0};  // the direction the light travels (directional, spot)
  glm::vec3 color{1};
  float range = 0;  // world units; 0: no range
  float innerCone = 0;
  float outerCone = 0.7853982f;
};

struct SceneLighting {
  HemisphericLight hemi;
  std::vector<DirectionalLight> directional;  // at most eight are used
  // When not empty: in place of `directional` (at most eight are used).
  std::vector<PunctualLight> punctual;
};

struct FrameView {
  glm::mat4 view{1};
  glm::mat4 projection{1};
  glm::vec3 cameraPosition{0};
};

}  // namespace ombrix::engine::gl
