#include "engine/gl/SceneResources.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "engine/FileBytes.h"
#include "engine/MipChain.h"
#include "engine/gl/DataTexture.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

GLint glWrap(Wrap w) {
  switch (w) {
    case Wrap::ClampToEdge:
      return GL_CLAMP_TO_EDGE;
    case Wrap::MirroredRepeat:
      return GL_MIRRORED_REPEAT;
    case Wrap::Repeat:
      break;
  }
  return GL_REPEAT;
}

bool mipmapped(GLint minFilter) {
  return minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_LINEAR_MIPMAP_NEAREST ||
         minFilter == GL_NEAREST_MIPMAP_LINEAR || minFilter == GL_LINEAR_MIPMAP_LINEAR;
}

// Four bytes a texel over every level down to 1 x 1.
std::uint64_t mipChainBytes(std::uint64_t width, std::uint64_t height) {
  std::uint64_t bytes = 0;
  while (true) {
    bytes += width * height * 4;
    if (width == 1 && height == 1) return bytes;
    width = std::max<std::uint64_t>(1, width / 2);
    height = std::max<std::uint64_t>(1, height / 2);
  }
}

// Level 0 and the chain made beside the decoding, level by level; an image without a chain of
// this space (made by a reader that does not make them, or refused) gets the driver's. With
// immutable storage every level is allocated at once: on Mesa, levels given one by one with
// glTexImage2D are copied again into one resource at first use, which costs more than the
// driver making them.
void uploadLevels(const Image& image, ColorSpace space) {
  const GLenum format = space == ColorSpace::Srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
  const std::vector<MipLevel> levels = mipLevels(image.width, image.height);
  const std::vector<std::uint8_t>& chain = image.mips[static_cast<std::size_t>(space)];
  const bool haveChain =
      !levels.empty() && chain.size() == levels.back().offset + levels.back().bytes();
  const auto w = static_cast<GLsizei>(image.width), h = static_cast<GLsizei>(image.height);
  static const bool storage =
      epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  if (storage) {
    glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(levels.size() + 1), format, w, h);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
  }
  if (levels.empty()) return;
  if (!haveChain) {
    glGenerateMipmap(GL_TEXTURE_2D);
    return;
  }
  GLint level = 1;
  for (const MipLevel& l : levels) {
    const auto lw = static_cast<GLsizei>(l.width), lh = static_cast<GLsizei>(l.height);
    if (storage)
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE,
                      chain.data() + l.offset);
    else
      glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), lw, lh, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, chain.data() + l.offset);
    ++level;
  }
}

// What a geometry's upload copies, for the progress shown (generated tangents and morph
// textures left out: they are made on the way).
std::uint64_t geometryBytes(const Geometry& g) {
  return g.positions.size() * sizeof(glm::vec3) + g.normals.size() * sizeof(glm::vec3) +
         g.tangents.size() * sizeof(glm::vec4) + g.uv0.size() * sizeof(glm::vec2) +
         g.uv1.size() * sizeof(glm::vec2) + g.colors.size() * sizeof(glm::vec4) +
         (g.joints0.size() + g.joints1.size()) * sizeof(glm::u16vec4) +
         (g.weights0.size() + g.weights1.size()) * sizeof(glm::vec4) +
         (g.indexed ? g.indices.size() * sizeof(std::uint32_t) : 0);
}

double steadyMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SceneResources::SceneResources() {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    GLfloat most = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    maxAnisotropy_ = std::max(most, 1.0f);
  }
  anisotropy_ = maxAnisotropy_;
  shareFileBytes_ = GpuGeometry::canShareFileBytes();
}

void SceneResources::setAnisotropy(float degree) {
  // NaN falls to 1 as well.
  const float clamped = degree >= 1 ? std::min(degree, maxAnisotropy_) : 1.0f;
  if (clamped == anisotropy_) return;
  anisotropy_ = clamped;
  auto refilter = [&](const GlTexture& t) {
    if (!t.id()) return;
    glBindTexture(GL_TEXTURE_2D, t.id());
    GLint minFilter = GL_LINEAR;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    filterBound(minFilter);
  };
  for (const auto& [key, t] : textures_) refilter(t);
  refilter(checker_);
}

void SceneResources::filterBound(GLint minFilter) const {
  // Grazing views of a texture need samples along the footprint's long axis; without mipmaps
  // there is nothing to take them from, and a sampler asking for none keeps its plain look.
  if (maxAnisotropy_ <= 1) return;
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                  mipmapped(minFilter) ? anisotropy_ : 1.0f);
}

void SceneResources::setModel(const Model* model) {
  beginModel(model, {.wholeBytes = std::numeric_limits<std::uint64_t>::max()});
  uploadSome();
}

void SceneResources::beginModel(const Model* model, UploadSchedule::Pace pace) {
  model_ = model;
  schedule_.clear();
  geometries_.clear();
  textures_.clear();
  textureBytes_ = 0;
  skinFits_.clear();
  if (!model) return;
  std::vector<UploadSchedule::Step> steps;
  geometries_.resize(model->geometries.size());
  for (std::size_t g = 0; g < model->geometries.size(); ++g)
    steps.push_back({UploadSchedule::Step::Kind::Geometry, static_cast<int>(g), TexelSpace::Srgb,
                     geometryBytes(model->geometries[g])});
  // Colour textures in sRGB, data textures linear; made now so the first frame does not stall.
  // Each texture and space once, in the order the materials first read them.
  std::vector<std::pair<int, ColorSpace>> planned;
  for (const Material& m : model->materials) {
    forEachMaterialTexture(m, [&](const TextureRef& ref, TexelSpace space) {
      if (!ref.present()) return;
      const auto key = std::make_pair(ref.texture, space);
      if (std::find(planned.begin(), planned.end(), key) != planned.end()) return;
      planned.push_back(key);
      std::uint64_t bytes = 0;
      if (ref.texture >= 0 && static_cast<std::size_t>(ref.texture) < model->textures.size()) {
        const int image = model->textures[static_cast<std::size_t>(ref.texture)].image;
        if (image >= 0 && static_cast<std::size_t>(image) < model->images.size())
          bytes = mipChainBytes(model->images[static_cast<std::size_t>(image)].width,
                                model->images[static_cast<std::size_t>(image)].height);
      }
      steps.push_back({UploadSchedule::Step::Kind::Texture, ref.texture, space, bytes});
    });
  }
  schedule_.start(std::move(steps), pace);
  // Four texels per joint matrix.
  for (const Skin& skin : model->skins) {
    const bool fits = DataTexture::layout(skin.joints.size() * 4, maxTextureSize_).has_value();
    if (!fits)
      log::warning("Skin \"" + skin.name + "\" has " + std::to_string(skin.joints.size()) +
                   " joints, more than the GPU can hold; its meshes are drawn unskinned");
    skinFits_.push_back(fits);
  }
}

bool SceneResources::uploadSome() {
  if (!model_) return true;
  const bool wasComplete = schedule_.complete();
  schedule_.runFrame(
      [&](const UploadSchedule::Step& step) {
        if (step.kind == UploadSchedule::Step::Kind::Geometry)
          uploadGeometry(static_cast<std::size_t>(step.index));
        else
          texture(*model_, step.index, step.space);
      },
      steadyMs);
  if (!wasComplete && schedule_.complete() && model_->fileBytes) {
    auto mb = [](std::uint64_t bytes) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
      return std::string(text);
    };
    log::info("Geometry: " + mb(sharedBytes()) + " read by the driver in the file's bytes, " +
              mb(model_->fileBytes->droppedBytes()) + " of the file's " +
              mb(model_->fileBytes->bytes().size()) + " given back");
  }
  return schedule_.complete();
}

void SceneResources::uploadGeometry(std::size_t index) {
  const Geometry& source = model_->geometries[index];
  FileBytes* file = model_->fileBytes.get();
  // Geometries go up in file order, so the file's pages go back as the upload walks it and the
  // peak holds the driver's copies beside what the viewer still reads, not beside the whole file.
  geometries_[index] =
      GpuGeometry::upload(source, maxTextureSize_, shareFileBytes_ ? model_->fileBytes : nullptr);
  if (file && !shareFileBytes_) dropUploadOnlyBytes(*file, source);
}

std::uint64_t SceneResources::sharedBytes() const {
  std::uint64_t bytes = 0;
  for (const GpuGeometry& g : geometries_) bytes += g.sharedBytes;
  return bytes;
}

std::uint64_t SceneResources::modelBytes() const {
  std::uint64_t bytes = textureBytes_;
  for (const GpuGeometry& g : geometries_) bytes += g.bytes;
  return bytes;
}

const GpuGeometry* SceneResources::geometry(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= geometries_.size()) return nullptr;
  const GpuGeometry& g = geometries_[static_cast<std::size_t>(index)];
  return g.vao.id() ? &g : nullptr;
}

bool SceneResources::skinFits(int skin) const {
  return skin >= 0 && static_cast<std::size_t>(skin) < skinFits_.size() &&
         skinFits_[static_cast<std::size_t>(skin)];
}

GLuint SceneResources::texture(const Model& model, int index, ColorSpace space) {
  auto key = std::make_pair(index, space);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second.id();
  // An entry is kept even for a texture that cannot be made, so it is tried (and warned
  // about) once.
  GlTexture& out = textures_[key];
  if (index < 0 || static_cast<std::size_t>(index) >= model.textures.size()) return 0;
  const Texture& t = model.textures[static_cast<std::size_t>(index)];
  if (t.image < 0 || static_cast<std::size_t>(t.image) >= model.images.size()) return 0;
  const Image& image = model.images[static_cast<std::size_t>(t.image)];
  if (!image.decoded()) return 0;
  if (image.width > static_cast<std::uint32_t>(maxTextureSize_) ||
      image.height > static_cast<std::uint32_t>(maxTextureSize_)) {
    log::warning("Texture " + std::to_string(index) + " (" + std::to_string(image.width) + "x" +
                 std::to_string(image.height) + ") exceeds the GPU limit of " +
                 std::to_string(maxTextureSize_) + " pixels and is left out");
    return 0;
  }
  // Made when first drawn, between the binds of a material's maps: the unit in use keeps the
  // map just bound to it.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  out = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, out.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  uploadLevels(image, space);
  textureBytes_ += mipChainBytes(image.width, image.height);
  Sampler sampler;
  if (t.sampler >= 0 && static_cast<std::size_t>(t.sampler) < model.samplers.size())
    sampler = model.samplers[static_cast<std::size_t>(t.sampler)];
  const GLint minFilter = sampler.minFilter == Filter::Unset
                              ? GL_LINEAR_MIPMAP_LINEAR
                              : static_cast<GLint>(sampler.minFilter);
  const GLint magFilter =
      sampler.magFilter == Filter::Unset ? GL_LINEAR : static_cast<GLint>(sampler.magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap(sampler.wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap(sampler.wrapT));
  filterBound(minFilter);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return out.id();
}

void SceneResources::setCheckerImage(const Image* image) {
  checker_.reset();
  if (!image || !image->decoded()) return;
  checker_ = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, checker_.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image->width),
               static_cast<GLsizei>(image->height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  filterBound(GL_LINEAR_MIPMAP_LINEAR);
}

}  // namespace ombrix::engine::gl
