#include "engine/gl/SkeletonLayer.h"

#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {

void SkeletonLayer::set(const std::vector<SkeletonOverlay>& overlays, int maxTextureSize) {
  displays_.clear();
  for (const SkeletonOverlay& o : overlays) {
    if (!o.geometry) continue;
    Display& out = displays_.emplace_back();
    out.gpu = GpuGeometry::upload(*o.geometry, maxTextureSize);
    // Drawn once, with the identity as its model matrix.
    glBindVertexArray(out.gpu.vao.id());
    for (GLuint c = 0; c < 4; ++c) glDisableVertexAttribArray(shaders::kModelMatrix + c);
    glBindVertexArray(0);
    out.skin = o.skin;
    out.color = o.color;
  }
}

int SkeletonLayer::draw(MeshPass& mesh, const MeshFrame& frame) {
  glClear(GL_DEPTH_BUFFER_BIT);
  mesh.beginSkeletonLayer();
  int calls = 0;
  for (const Display& d : displays_) {
    if (d.skin < 0 || static_cast<std::size_t>(d.skin) >= frame.model.skins.size() ||
        !frame.resources.skinFits(d.skin))
      continue;
    mesh.drawSkeleton(frame, d.gpu, d.skin, d.color);
    ++calls;
  }
  return calls;
}

}  // namespace ombrix::engine::gl
