// MaterialBinder: sets a resolved look (material factors and layers, texture slots, diagnostic
// channel, culling and polygon mode) on the mesh program for one draw.
#pragma once

#include "engine/Scene.h"
#include "engine/gl/AppearanceTable.h"
#include "engine/gl/GpuGeometry.h"
#include "engine/gl/MeshProgram.h"
#include "engine/gl/SceneResources.h"

namespace ombrix::engine::gl {

class MaterialBinder {
 public:
  // `program` must be in use; `model` is the one `resources` holds. The material's layers are
  // set as far as the program has them.
  static void bind(const MeshProgram& program, const Model& model, SceneResources& resources,
                   const Look& look, const GpuGeometry& geometry);
  // The layers `look` is drawn with (none for diagnostic channels and unlit materials).
  static unsigned features(const Look& look);
};

}  // namespace ombrix::engine::gl
