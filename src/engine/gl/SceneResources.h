// SceneResources: the current model's GPU copies: one GpuGeometry per geometry, made when the
// model is set (at once, or a frame's share at a time through an UploadSchedule), and its textures,
// made once per texture and colour space (colour textures in sRGB, data textures linear) and kept;
// plus the UV checker image. It also knows the GPU's texture size limit, which decides which skins
// can be drawn skinned, and filters textures anisotropically up to the driver's maximum.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/Scene.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/GpuGeometry.h"
#include "engine/gl/UploadSchedule.h"

namespace ombrix::engine::gl {

using ColorSpace = TexelSpace;

class SceneResources {
 public:
  SceneResources();

  // Uploads the model's geometries and its materials' textures; null: frees everything.
  void setModel(const Model* model);
  // The same over several frames: beginModel frees the last model's copies and plans the new
  // one's (which must stay alive and unchanged until the next beginModel or setModel); each
  // uploadSome makes one frame's share and says whether the model is complete.
  // A model with file bytes (Model::fileBytes) goes up once: its arrays are shared with the driver
  // where it can (see GpuGeometry.h), else the arrays only the upload reads are given back from
  // those bytes once copied.
  void beginModel(const Model* model, UploadSchedule::Pace pace = {});
  bool uploadSome();
  bool uploadComplete() const { return schedule_.complete(); }
  std::uint64_t uploadedBytes() const { return schedule_.doneBytes(); }
  std::uint64_t uploadBytes() const { return schedule_.totalBytes(); }
  const UploadSchedule& schedule() const { return schedule_; }
  // Null for a geometry not made (yet).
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
  // On where GpuGeometry::canShareFileBytes(); off copies every array, as on a GPU.
  bool sharesFileBytes() const { return shareFileBytes_; }
  void setShareFileBytes(bool on) { shareFileBytes_ = on && GpuGeometry::canShareFileBytes(); }
  // Of modelBytes(), the geometry the driver reads in the file's bytes.
  std::uint64_t sharedBytes() const;
  // Bytes the model's geometries and textures hold on the GPU (mipmap chains included).
  std::uint64_t modelBytes() const;

  // Anisotropic filtering of every mipmapped texture (the model's whose sampler asks for mipmaps,
  // and the checker): 1 is off; clamped to 1..maxAnisotropy(). Defaults to the maximum; a change
  // reaches the textures already made.
  float anisotropy() const { return anisotropy_; }
  void setAnisotropy(float degree);
  // The driver's largest degree; 1 without GL_EXT_texture_filter_anisotropic (or GL 4.6).
  float maxAnisotropy() const { return maxAnisotropy_; }

 private:
  void uploadGeometry(std::size_t index);
  // Applies the current degree to the bound texture, whose minifying filter is `minFilter`.
  void filterBound(GLint minFilter) const;

  int maxTextureSize_ = 0;
  float maxAnisotropy_ = 1;
  float anisotropy_ = 1;
  bool shareFileBytes_ = false;
  const Model* model_ = nullptr;  // the one going up or up
  UploadSchedule schedule_;
  std::vector<GpuGeometry> geometries_;
  std::map<std::pair<int, ColorSpace>, GlTexture> textures_;
  std::uint64_t textureBytes_ = 0;
  std::vector<bool> skinFits_;
  GlTexture checker_;
};

}  // namespace ombrix::engine::gl
