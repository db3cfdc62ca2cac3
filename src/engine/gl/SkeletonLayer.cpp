/*
 * Uploads skeleton geometries and draws the ones whose skin is usable and not hidden. set replaces
 * the displays and needs a current GL context; draw then clears the depth, puts the mesh pass into
 * its skeleton state and asks shown about each display in turn.
 */
#include "engine/gl/SkeletonLayer.h"

#include "engine/gl/HiddenNodes.h"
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
    // A mat4 attribute takes four locations, here 8 to 11. With their arrays off, the shader reads
    // the context's current attribute values, which the vertex array does not store.
    for (GLuint c = 0; c < 4; ++c) glDisableVertexAttribArray(shaders::kModelMatrix + c);
    glBindVertexArray(0);
    out.skin = o.skin;
    out.color = o.color;
  }
}

bool SkeletonLayer::shown(const Model& model, int skin, const std::vector<int>& hidden) {
  if (skin < 0 || static_cast<std::size_t>(skin) >= model.skins.size()) return false;
  if (hidden.empty()) return true;
  // Hidden with every mesh it deforms, or with every one of its joints.
  bool meshes = false, meshShown = false;
  for (int n : model.meshes) {
    if (n < 0 || static_cast<std::size_t>(n) >= model.nodes.size() ||
        model.nodes[static_cast<std::size_t>(n)].skin != skin)
      continue;
    meshes = true;
    meshShown |= !isHidden(hidden, n);
  }
  bool joints = false, jointShown = false;
  for (int joint : model.skins[static_cast<std::size_t>(skin)].joints) {
    if (joint < 0) continue;  // outside the shown scene
    joints = true;
    jointShown |= !isHidden(hidden, joint);
  }
  // A group with no members hides nothing: a skin without meshes is judged by its joints alone.
  // With two meshes, one of them hidden, a single visible joint is enough to show the skeleton.
  return (!meshes || meshShown) && (!joints || jointShown);
}

int SkeletonLayer::draw(MeshPass& mesh, const MeshFrame& frame, const std::vector<int>& hidden) {
  // glClear obeys the depth mask, so depth writes must be on when this runs.
  glClear(GL_DEPTH_BUFFER_BIT);
  mesh.beginSkeletonLayer();
  int calls = 0;
  for (const Display& d : displays_) {
    if (d.skin < 0 || static_cast<std::size_t>(d.skin) >= frame.model.skins.size() ||
        !frame.resources.skinFits(d.skin) || !shown(frame.model, d.skin, hidden))
      continue;
    mesh.drawSkeleton(frame, d.gpu, d.skin, d.color);
    ++calls;
  }
  return calls;
}

}  // namespace ombrix::engine::gl
