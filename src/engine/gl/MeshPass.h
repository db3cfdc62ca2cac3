// MeshPass: draws the model's meshes (and the skeleton displays) with the mesh program: the
// frame's camera and lights once, then per item its vertex array, instances, look and
// deformation.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/AppearanceTable.h"
#include "engine/gl/DeformationBinder.h"
#include "engine/gl/DrawList.h"
#include "engine/gl/EnvironmentMaps.h"
#include "engine/gl/GpuGeometry.h"
#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/MeshProgram.h"
#include "engine/gl/SceneLighting.h"
#include "engine/gl/SceneResources.h"
#include "platform/Result.h"

namespace ombrix::engine::gl {

// What every draw of a frame reads.
struct MeshFrame {
  const Model& model;
  const std::vector<glm::mat4>& world;  // every node's world matrix
  SceneResources& resources;
  const AppearanceTable& looks;
};

// A part of a draw item, for a frame drawn in steps: instances [instance, instance + instances)
// of the item's own, and of each the vertices (indices) [first, first + count) of its
// geometry. Negative counts: all that follow.
struct DrawRange {
  GLsizei instance = 0, instances = -1;
  GLint first = 0;
  GLsizei count = -1;
};

// Environment lighting for a frame: the environment's textures, the BRDF table, the turn from
// world to environment directions and the strength.
struct MeshEnvironment {
  const EnvironmentLight* light = nullptr;
  GLuint brdfTable = 0;
  glm::mat3 rotation{1};
  float intensity = 1;
};

class MeshPass {
 public:
  // `budget`: the texture units a program may use (the driver's limits unless given); a
  // material needing more is drawn without its least visible parts, said once in the log.
  static Result<MeshPass> create(std::optional<TextureBudget> budget = std::nullopt);

  // Puts the program in use with the frame's camera and lights (and environment, if any).
  // `lightCeiling`: the most linear light a pixel keeps.
  void begin(const glm::mat4& viewProjection, const glm::vec3& cameraPosition,
             const SceneLighting& lighting, const MeshEnvironment& environment = {},
             float lightCeiling = 1.0f);
  // The skeleton displays' layer: lit only by the layer's own hemispheric light.
  void beginSkeletonLayer();
  // The program in use again, its uniforms as they were (after another pass drew).
  void resume() const { current_->program.use(); }
  // What transmissive surfaces see behind them from now on (0: nothing yet, they show black
  // behind them).
  void setTransmissionBackdrop(GLuint texture, float maxLod);
  // The frame's textures and program bound again after other GL work between two draws of one
  // frame (the interface drew between two steps of it); its uniforms stayed with the programs.
  void resumeFrame() const;
  // The programs built so far, one per combination of material layers drawn (the plain one
  // included).
  std::size_t programCount() const { return programs_.size(); }

  // One item of `list`, whose instance buffer is uploaded, with the program for its material's
  // layers (built the first time they are drawn); `range`: a part of it.
  void draw(const MeshFrame& frame, const DrawList& list, const DrawItem& item,
            const DrawRange& range = {});
  // The item again as lines of one flat colour, over what was drawn (the wireframe overlay).
  void drawWire(const MeshFrame& frame, const DrawList& list, const DrawItem& item,
                const glm::vec3& color, const DrawRange& range = {});
  // A skeleton display: drawn once, skinned by `skin`, in the default material of `color`.
  void drawSkeleton(const MeshFrame& frame, const GpuGeometry& geometry, int skin,
                    const glm::vec3& color);

 private:
  // What a frame sets on every program it uses, applied when a program is first used in the
  // frame (or after the skeleton layer changed it).
  struct FrameState {
    glm::mat4 viewProjection{1};
    glm::vec3 cameraPosition{0};
    SceneLighting lighting;
    MeshEnvironment environment;
    float lightCeiling = 1;
    bool skeletonLayer = false;
    float backdropMaxLod = 0;
  };
  struct Entry {
    MeshProgram program;
    std::uint64_t appliedStamp = 0;
  };

  MeshPass(MeshProgram program, TextureBudget budget);
  // The entry for `features` as far as the texture budget allows, built when first asked for;
  // the plain program when it cannot be built (said once in the log).
  Entry& entryFor(unsigned features);
  // The textures the frame gives the layers' samplers, on the units `p` reads them from.
  void bindLayerFrameTextures(const MeshProgram& p) const;
  // Puts `e`'s program in use with the frame's uniforms.
  MeshProgram& use(Entry& e);
  void applyFrame(const MeshProgram& p) const;
  void bindFrameTextures() const;
  // Handedness, stated once: 1 when world to window keeps orientation, -1 when it mirrors
  // (from the sign of the view-projection's determinant). With each draw's own sign it decides
  // the front-face winding, the bitangent's direction and which way derived normals face.
  void setDrawHandedness(bool mirrored);
  // Binds the item's vertex array with its instances from `range.instance` on.
  static void bindItem(const GpuGeometry& g, const DrawList& list, const DrawItem& item,
                       const DrawRange& range);
  // Issues the draw of `range` of the item's instances and vertices.
  static void submit(const GpuGeometry& g, const DrawItem& item, const DrawRange& range);
  static void setDirectionalLights(const MeshUniforms& u,
                                   const std::vector<DirectionalLight>& lights);
  static void setPunctualLights(const MeshUniforms& u, const std::vector<PunctualLight>& lights);
  std::map<unsigned, Entry> programs_;
  std::map<unsigned, bool> failed_;
  std::map<unsigned, unsigned> fitted_;  // what was asked for -> what the budget allows
  TextureBudget budget_;
  bool warnedBudget_ = false;
  Entry* current_ = nullptr;
  FrameState frameState_;
  std::uint64_t stamp_ = 1;
  GlTexture sheenAlbedo_;  // made when a sheen program is first built
  GLuint backdrop_ = 0;
  DeformationBinder deformation_;
  float frameHandedness_ = 1;
};

}  // namespace ombrix::engine::gl
