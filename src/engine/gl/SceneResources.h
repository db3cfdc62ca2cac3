// SceneResources: the current model's GPU copies: one GpuGeometry per geometry, made when the
// model is set, and its textures, made once per texture and colour space (colour textures in
// sRGB, data textures linear) and kept; plus the UV checker image. It also knows the GPU's
// texture size limit, which decides which skins can be drawn skinned.
#pragma once

#include <map>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/GpuGeometry.h"

namespace ombrix::engine::gl {

enum class ColorSpace { Srgb, Linear };

class SceneResources {
 public:
  SceneResources();

  // Uploads the model's geometries and its materials' textures; null: frees everything.
  void setModel(const Model* model);
  const GpuGeometry* geometry(int index) const;
  // The GL texture of the model's texture `index`, made on first use (a texture the file adds
  // later, say); 0 when it has no usable image.
  GLuint texture(const Model& model, int index, ColorSpace space);
  // Whether skin `skin`'s joint matrices fit the joint texture; a skin that does not is drawn
  // in its bind pose (warned about once, when the model is set).
  bool skinFits(int skin) const;

  // The image the UV checker channel shows (rows top first); nothing: black.
  void setCheckerImage(const Image* image);
  GLuint checker() const { return checker_.id(); }

  int maxTextureSize() const { return maxTextureSize_; }

 private:
  int maxTextureSize_ = 0;
  std::vector<GpuGeometry> geometries_;
  std::map<std::pair<int, ColorSpace>, GlTexture> textures_;
  std::vector<bool> skinFits_;
  GlTexture checker_;
};

}  // namespace ombrix::engine::gl
