// MaterialBinder: sets a resolved look (material factors, texture slots, diagnostic channel,
// culling and polygon mode) on the mesh program for one draw.
#pragma once

#include "engine/Scene.h"
#include "engine/gl/AppearanceTable.h"
#include "engine/gl/GpuGeometry.h"
#include "engine/gl/MeshProgram.h"
#include "engine/gl/SceneResources.h"

namespace ombrix::engine::gl {

class MaterialBinder {
 public:
  // The mesh program must be in use; `model` is the one `resources` holds.
  static void bind(const MeshUniforms& u, const Model& model, SceneResources& resources,
                   const Look& look, const GpuGeometry& geometry);
};

}  // namespace ombrix::engine::gl
