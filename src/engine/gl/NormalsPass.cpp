/*
 * Turns the vertex normals of a posed model into line segments on the CPU and draws them in one
 * colour. draw() has lines() fill points_ with pairs of end points, repacks them into data_ as
 * position and colour floats, uploads those and issues a single GL_LINES call. lines() is static
 * and issues no GL call itself, while the constructor and draw() need a current context.
 */
#include "engine/gl/NormalsPass.h"

#include <cmath>

#include "engine/animation/Deformation.h"
#include "engine/gl/HiddenNodes.h"

namespace ombrix::engine::gl {

NormalsPass::NormalsPass() : vao_(GlVertexArray::create()), vertices_(GlBuffer::create()) {
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  FlatProgram::describeVertices();
  glBindVertexArray(0);
}

void NormalsPass::lines(const Model& model, const std::vector<glm::mat4>& world, float length,
                        std::vector<glm::vec3>& out, const std::vector<int>& hidden) {
  out.clear();
  std::vector<glm::mat4> joints;
  std::vector<glm::vec3> positions, normals;
  for (int n : model.meshes) {
    // Index 0 is passed over along with negative ones. The world list may be shorter than the node
    // list, so n is checked against both before either is indexed.
    if (n <= 0 || static_cast<std::size_t>(n) >= model.nodes.size() ||
        static_cast<std::size_t>(n) >= world.size() || isHidden(hidden, n))
      continue;
    const SceneNode& node = model.nodes[static_cast<std::size_t>(n)];
    if (node.geometry < 0 || static_cast<std::size_t>(node.geometry) >= model.geometries.size())
      continue;
    const Geometry& g = model.geometries[static_cast<std::size_t>(node.geometry)];
    const std::size_t count = g.positions.size();
    if (count == 0 || g.normals.size() != count) continue;

    positions.assign(g.positions.begin(), g.positions.end());
    normals.assign(g.normals.begin(), g.normals.end());
    const std::vector<float>& weights = morphWeightsOf(model, n);
    // A target without a weight adds nothing, nor does an array whose length differs from the base
    // mesh. A coordinate of 1 with a delta of 2 at weight 0.5 becomes 2. Normals are left
    // unnormalised, since their length is divided out at the end.
    for (std::size_t t = 0; t < g.morphTargets.size() && t < weights.size(); ++t) {
      const float w = weights[t];
      const MorphTarget& target = g.morphTargets[t];
      if (w == 0) continue;
      if (target.positions.size() == count)
        for (std::size_t v = 0; v < count; ++v) positions[v] += w * target.positions[v];
      if (target.normals.size() == count)
        for (std::size_t v = 0; v < count; ++v) normals[v] += w * target.normals[v];
    }

    // Skinning needs a valid skin and one joint and weight entry per vertex; otherwise the mesh is
    // placed rigidly by its node.
    const bool skinned = node.skin >= 0 &&
                         static_cast<std::size_t>(node.skin) < model.skins.size() &&
                         g.joints0.size() == count && g.weights0.size() == count;
    const bool second = skinned && g.joints1.size() == count && g.weights1.size() == count;
    if (skinned)
      computeJointMatrices(world, model.skins[static_cast<std::size_t>(node.skin)], joints);
    // Instanced geometry repeats its normals once per instance transform.
    std::vector<glm::mat4> placements;
    if (node.instanceTransforms.empty()) {
      placements.push_back(world[static_cast<std::size_t>(n)]);
    } else {
      for (const glm::mat4& t : node.instanceTransforms)
        placements.push_back(world[static_cast<std::size_t>(n)] * t);
    }
    for (const glm::mat4& placement : placements) {
      // The inverse transpose keeps a normal perpendicular to its surface under uneven scale: with
      // scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0).
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(placement)));
      for (std::size_t v = 0; v < count; ++v) {
        // Two points make one line. At the limit the whole walk ends, later meshes included, and
        // the lines gathered so far are kept.
        if (out.size() / 2 >= kMaxLines) return;
        glm::vec3 p, dir;
        if (skinned) {
          // The weighted sum of joint matrices replaces the placement here. If no influence
          // counts, the matrix stays zero, and so does the direction, which drops the vertex
          // below.
          glm::mat4 m(0.0f);
          auto add = [&](const glm::u16vec4& index, const glm::vec4& weight) {
            for (int k = 0; k < 4; ++k)
              if (weight[k] != 0 && index[k] < joints.size()) m += weight[k] * joints[index[k]];
          };
          add(g.joints0[v], g.weights0[v]);
          if (second) add(g.joints1[v], g.weights1[v]);
          p = glm::vec3(m * glm::vec4(positions[v], 1));
          dir = glm::mat3(m) * normals[v];
        } else {
          p = glm::vec3(placement * glm::vec4(positions[v], 1));
          dir = normalMatrix * normals[v];
        }
        const float len = glm::length(dir);
        // A zero or broken normal has no direction to show.
        if (!(len > 1e-12f) || !std::isfinite(len)) continue;
        out.push_back(p);
        // Dividing by len makes each line exactly `length` long: a direction of length 2 with
        // `length` 0.1 is scaled by 0.05.
        out.push_back(p + dir * (length / len));
      }
    }
  }
}

int NormalsPass::draw(const FlatProgram& flat, const Model& model,
                      const std::vector<glm::mat4>& world, float length, const glm::vec3& color,
                      const std::vector<int>& hidden) {
  lines(model, world, length, points_, hidden);
  if (points_.empty()) return 0;
  data_.clear();
  data_.reserve(points_.size() * FlatProgram::kFloatsPerVertex);
  // The zeros only fill the colour part of the vertex layout; setColor() below supplies the
  // colour.
  for (const glm::vec3& p : points_) data_.insert(data_.end(), {p.x, p.y, p.z, 0, 0, 0});
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(),
               GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  // Lines start on the surface, so fragments at equal depth have to pass. Neither this nor the
  // culling state is put back here.
  glDepthFunc(GL_LEQUAL);
  flat.setColor(color);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(points_.size()));
  return 1;
}

}  // namespace ombrix::engine::gl
