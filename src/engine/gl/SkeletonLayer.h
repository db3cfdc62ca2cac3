// SkeletonLayer: the skeleton displays, skinned geometry bound to the joints of one of the
// model's skins each, drawn in their own layer over a cleared depth buffer.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/GpuGeometry.h"
#include "engine/gl/MeshPass.h"

namespace ombrix::engine::gl {

// One display: its geometry follows the joints of skin `skin` of the current model.
struct SkeletonOverlay {
  const Geometry* geometry = nullptr;  // uploaded at once; need not outlive the call
  int skin = 0;
  glm::vec3 color{1};  // linear
};

class SkeletonLayer {
 public:
  // Replaces the displays (none: an empty list).
  void set(const std::vector<SkeletonOverlay>& overlays, int maxTextureSize);
  bool empty() const { return displays_.empty(); }
  // Returns the draw calls made. Displays of skins the model lacks (or the GPU cannot hold)
  // are left out, and so are those of hidden skeletons (see shown).
  int draw(MeshPass& mesh, const MeshFrame& frame, const std::vector<int>& hidden = {});
  // Whether skin `skin`'s display shows with the nodes in `hidden` (ascending) left out: not
  // when every mesh it deforms is hidden, nor when every one of its joints is.
  static bool shown(const Model& model, int skin, const std::vector<int>& hidden);

 private:
  struct Display {
    GpuGeometry gpu;
    int skin = 0;
    glm::vec3 color{1};
  };
  std::vector<Display> displays_;
};

}  // namespace ombrix::engine::gl
