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

struct SceneLighting {
  HemisphericLight hemi;
  std::vector<DirectionalLight> directional;  // at most four are used
};

struct FrameView {
  glm::mat4 view{1};
  glm::mat4 projection{1};
  glm::vec3 cameraPosition{0};
};

}  // namespace ombrix::engine::gl
