#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <optional>
#include <tuple>

#include "engine/animation/Deformation.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"
#include "engine/gl/Shaders.h"
#include "engine/gl/TangentGenerator.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

using namespace shaders;

// Per instance: the model matrix.
constexpr GLsizei kInstanceFloats = 16;
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

GLenum primitive(PrimitiveMode mode) {
  switch (mode) {
    case PrimitiveMode::Points:
      return GL_POINTS;
    case PrimitiveMode::Lines:
      return GL_LINES;
    case PrimitiveMode::LineLoop:
      return GL_LINE_LOOP;
    case PrimitiveMode::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveMode::Triangles:
      return GL_TRIANGLES;
    case PrimitiveMode::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case PrimitiveMode::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

bool isSurface(PrimitiveMode mode) {
  return mode == PrimitiveMode::Triangles || mode == PrimitiveMode::TriangleStrip ||
         mode == PrimitiveMode::TriangleFan;
}

template <class T>
void uploadAttribute(GlBuffer& buffer, const std::vector<T>& data, GLuint location,
                     GLint components, GLenum type) {
  if (data.empty()) return;
  buffer = GlBuffer::create();
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(location);
  if (type == GL_UNSIGNED_SHORT)
    glVertexAttribIPointer(location, components, type, 0, nullptr);
  else
    glVertexAttribPointer(location, components, type, GL_FALSE, 0, nullptr);
}

struct GpuGeometry {
  GlVertexArray vao;
  GlBuffer positions, normals, tangents, uv0, uv1, colors, joints, weights, joints1, weights1,
      indices;
  GlTexture morphTargets;
  int morphTargetCount = 0;
  bool morphNormals = false, morphTangents = false;
  bool skinnable = false, twoInfluenceSets = false;
  GLenum mode = GL_TRIANGLES;
  GLsizei count = 0;
  bool indexed = false;
  bool hasNormals = false, hasTangents = false, hasColors = false;
  bool surface = true;
};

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

glm::mat3 textureMatrix(const TextureRef& ref) {
  if (!ref.transform) return glm::mat3(1.0f);
  const TextureTransform& t = *ref.transform;
  const float c = std::cos(t.rotation), s = std::sin(t.rotation);
  const glm::mat3 translation(1, 0, 0, 0, 1, 0, t.offset.x, t.offset.y, 1);
  const glm::mat3 rotation(c, s, 0, -s, c, 0, 0, 0, 1);
  const glm::mat3 scale(t.scale.x, 0, 0, 0, t.scale.y, 0, 0, 0, 1);
  return translation * rotation * scale;
}

// Three arrows along +X, +Y and +Z: a shaft of diameter 0.04 from 0 to 2.2 and a cone of base
// diameter 0.3 from 2.1 to its tip at 2.7, 96 segments around, as position + colour triangles.
std::vector<float> axesTriangles() {
  constexpr int kSegments = 96;
  std::vector<float> out;
  const glm::vec3 colours[3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
  for (int axis = 0; axis < 3; ++axis) {
    // Arrow along +Y, then turned onto its axis.
    auto place = [&](glm::vec3 p) {
      if (axis == 0) return glm::vec3(p.y, -p.x, p.z);
      if (axis == 2) return glm::vec3(p.x, p.z, p.y);
      return p;
    };
    auto vertex = [&](glm::vec3 p) {
      const glm::vec3 q = place(p);
      out.insert(out.end(), {q.x, q.y, q.z, colours[axis].r, colours[axis].g, colours[axis].b});
    };
    auto ring = [&](float radius, float y, int i) {
      const float a = 2 * 3.14159265f * static_cast<float>(i) / kSegments;
      return glm::vec3(radius * std::cos(a), y, radius * std::sin(a));
    };
    for (int i = 0; i < kSegments; ++i) {
      // Shaft side and its bottom cap.
      const glm::vec3 a0 = ring(0.02f, 0, i), a1 = ring(0.02f, 0, i + 1);
      const glm::vec3 b0 = ring(0.02f, 2.2f, i), b1 = ring(0.02f, 2.2f, i + 1);
      for (const glm::vec3& p : {a0, b0, a1, a1, b0, b1}) vertex(p);
      for (const glm::vec3& p : {glm::vec3(0), a1, a0}) vertex(p);
      // Cone side and base.
      const glm::vec3 c0 = ring(0.15f, 2.1f, i), c1 = ring(0.15f, 2.1f, i + 1);
      for (const glm::vec3& p : {c0, glm::vec3(0, 2.7f, 0), c1}) vertex(p);
      for (const glm::vec3& p : {glm::vec3(0, 2.1f, 0), c1, c0}) vertex(p);
    }
  }
  return out;
}

struct DrawItem {
  int node = -1;  // set for items drawn alone: skinned or morphed
  int geometry = -1;
  int material = -1;
  bool mirrored = false;  // negative determinant, as under the root node
  std::vector<glm::mat4> worlds;
  float depth = 0;  // distance from the camera, for sorting blended items
};

}  // namespace

struct SceneRenderer::Impl {
  std::optional<ShaderProgram> mesh;
  std::optional<ShaderProgram> grid;
  std::optional<ShaderProgram> flat;
  GlVertexArray flatVao;
  GlBuffer flatVertices;
  std::vector<float> axes;  // position and colour per vertex, triangles
  std::vector<float> lines;
  GlVertexArray gridVao;
  GlBuffer gridVertices;
  GlBuffer instances;
  std::vector<GpuGeometry> geometries;
  // Texture index -> GL texture, once as sRGB (colour) and once as linear data, made on demand.
  std::map<std::pair<int, bool>, GlTexture> textures;
  std::vector<float> instanceData;
  GLint maxTextureSize = 0;
  GlTexture jointTexture;
  GlTexture weightTexture;
  GlTexture emptyTexture;  // bound where a draw has no joints or morph targets
  GlTexture checkerTexture;
  std::vector<float> scratch;
  std::vector<glm::mat4> joints;

  void uploadMorphTargets(const Geometry& src, GpuGeometry& g);
  void uploadGeometry(const Geometry& src, GpuGeometry& g);
  void bindSkin(const Model& model, const std::vector<glm::mat4>& world, int skin);
  struct Overlay {
    GpuGeometry gpu;
    int skin = -1;
    glm::vec3 color{1};
  };
  std::vector<Overlay> skeletons;
  void bindDeformation(const Model& model, const std::vector<glm::mat4>& world,
                       const DrawItem& item, const GpuGeometry& g);

  GLuint texture(const Model& model, int index, bool srgb);
  void bindSlot(const Model& model, const char* slot, const char* sampler, const TextureRef& ref,
                int unit, bool srgb);
  void setMaterial(const Model& model, const std::vector<MaterialState>& states, int materialIndex,
                   const GpuGeometry& g, const MeshAppearance* appearance = nullptr);
};

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;

Result<std::unique_ptr<SceneRenderer>> SceneRenderer::create() {
  auto r = std::unique_ptr<SceneRenderer>(new SceneRenderer());
  auto mesh = ShaderProgram::build("mesh", meshVertex(), meshFragment());
  if (!mesh) return Error{mesh.error()};
  auto grid = ShaderProgram::build("grid", gridVertex(), gridFragment());
  if (!grid) return Error{grid.error()};
  auto flat = ShaderProgram::build("flat", flatVertex(), flatFragment());
  if (!flat) return Error{flat.error()};
  r->impl_->flat.emplace(std::move(*flat));
  r->impl_->flatVao = GlVertexArray::create();
  r->impl_->flatVertices = GlBuffer::create();
  glBindVertexArray(r->impl_->flatVao.id());
  glBindBuffer(GL_ARRAY_BUFFER, r->impl_->flatVertices.id());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  r->impl_->axes = axesTriangles();
  r->impl_->mesh.emplace(std::move(*mesh));
  r->impl_->grid.emplace(std::move(*grid));

  // The grid: a unit square scaled by its size when drawn.
  const float quad[] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f,  0, 0.5f,
                        -0.5f, 0, -0.5f, 0.5f, 0, 0.5f,  -0.5f, 0, 0.5f};
  r->impl_->gridVao = GlVertexArray::create();
  glBindVertexArray(r->impl_->gridVao.id());
  r->impl_->gridVertices = GlBuffer::create();
  glBindBuffer(GL_ARRAY_BUFFER, r->impl_->gridVertices.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);

  r->impl_->instances = GlBuffer::create();
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &r->impl_->maxTextureSize);
  auto floatTexture = [](GlTexture& t) {
    t = GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, t.id());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const float zero[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, zero);
  };
  floatTexture(r->impl_->jointTexture);
  floatTexture(r->impl_->weightTexture);
  floatTexture(r->impl_->emptyTexture);
  return r;
}

void SceneRenderer::Impl::uploadMorphTargets(const Geometry& src, GpuGeometry& g) {
  const std::size_t targets = src.morphTargets.size();
  const std::size_t vertices = src.positions.size();
  if (targets == 0 || vertices == 0) return;
  const std::size_t texels = targets * 3 * vertices;
  const std::size_t rows = (texels + kMorphTextureWidth - 1) / kMorphTextureWidth;
  if (rows > static_cast<std::size_t>(maxTextureSize)) {
    log::warning("Mesh \"" + src.name + "\" has more morph target data than the GPU can hold (" +
                 std::to_string(targets) + " targets); it is drawn without morphing");
    return;
  }
  std::vector<float> data(rows * kMorphTextureWidth * 4, 0.0f);
  for (std::size_t t = 0; t < targets; ++t) {
    const MorphTarget& target = src.morphTargets[t];
    const std::vector<glm::vec3>* attributes[3] = {&target.positions, &target.normals,
                                                   &target.tangents};
    for (std::size_t a = 0; a < 3; ++a) {
      const auto& deltas = *attributes[a];
      if (deltas.size() != vertices) continue;
      if (a == 1) g.morphNormals = true;
      if (a == 2) g.morphTangents = true;
      float* out = &data[((t * 3 + a) * vertices) * 4];
      for (std::size_t v = 0; v < vertices; ++v) {
        out[v * 4 + 0] = deltas[v].x;
        out[v * 4 + 1] = deltas[v].y;
        out[v * 4 + 2] = deltas[v].z;
      }
    }
  }
  g.morphTargets = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, g.morphTargets.id());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kMorphTextureWidth, static_cast<GLsizei>(rows), 0,
               GL_RGBA, GL_FLOAT, data.data());
  g.morphTargetCount = static_cast<int>(targets);
}

void SceneRenderer::Impl::bindDeformation(const Model& model, const std::vector<glm::mat4>& world,
                                          const DrawItem& item, const GpuGeometry& g) {
  ShaderProgram& p = *mesh;
  bool skinned = false;
  int morphCount = 0;
  if (item.node >= 0) {
    const SceneNode& node = model.nodes[static_cast<std::size_t>(item.node)];
    if (g.skinnable && node.skin >= 0 && static_cast<std::size_t>(node.skin) < model.skins.size()) {
      const Skin& skin = model.skins[static_cast<std::size_t>(node.skin)];
      computeJointMatrices(world, skin, joints);
      if (joints.empty()) joints.emplace_back(1.0f);
      glActiveTexture(GL_TEXTURE5);
      glBindTexture(GL_TEXTURE_2D, jointTexture.id());
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, static_cast<GLsizei>(joints.size()), 0, GL_RGBA,
                   GL_FLOAT, &joints[0][0][0]);
      skinned = !skin.joints.empty();
    }
    if (g.morphTargetCount > 0) {
      const auto& weights = morphWeightsOf(model, item.node);
      scratch.assign(static_cast<std::size_t>(g.morphTargetCount), 0.0f);
      std::copy_n(weights.begin(), std::min(weights.size(), scratch.size()), scratch.begin());
      glActiveTexture(GL_TEXTURE7);
      glBindTexture(GL_TEXTURE_2D, weightTexture.id());
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, g.morphTargetCount, 1, 0, GL_RED, GL_FLOAT,
                   scratch.data());
      glActiveTexture(GL_TEXTURE6);
      glBindTexture(GL_TEXTURE_2D, g.morphTargets.id());
      morphCount = g.morphTargetCount;
    }
  }
  if (!skinned) {
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, emptyTexture.id());
  }
  if (!morphCount) {
    glActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, emptyTexture.id());
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, emptyTexture.id());
  }
  p.set("u_jointMatrices", 5);
  p.set("u_morphTargets", 6);
  p.set("u_morphWeights", 7);
  p.set("u_skinned", skinned ? 1 : 0);
  p.set("u_twoInfluenceSets", skinned && g.twoInfluenceSets ? 1 : 0);
  p.set("u_morphTargetCount", morphCount);
  p.set("u_vertexCount", static_cast<int>(g.count));
  p.set("u_morphNormals", g.morphNormals ? 1 : 0);
  p.set("u_morphTangents", g.morphTangents ? 1 : 0);
}

void SceneRenderer::Impl::uploadGeometry(const Geometry& src, GpuGeometry& g) {
  g.vao = GlVertexArray::create();
  glBindVertexArray(g.vao.id());
  uploadAttribute(g.positions, src.positions, kPosition, 3, GL_FLOAT);
  uploadAttribute(g.normals, src.normals, kNormal, 3, GL_FLOAT);
  // Without tangents in the file, normal maps use tangents made here from the UVs.
  const std::vector<glm::vec4> generated = generateTangents(src);
  uploadAttribute(g.tangents, generated.empty() ? src.tangents : generated, kTangent, 4, GL_FLOAT);
  uploadAttribute(g.uv0, src.uv0, kUv0, 2, GL_FLOAT);
  uploadAttribute(g.uv1, src.uv1, kUv1, 2, GL_FLOAT);
  uploadAttribute(g.colors, src.colors, kColor, 4, GL_FLOAT);
  uploadAttribute(g.joints, src.joints0, kJoints0, 4, GL_UNSIGNED_SHORT);
  uploadAttribute(g.weights, src.weights0, kWeights0, 4, GL_FLOAT);
  uploadAttribute(g.joints1, src.joints1, kJoints1, 4, GL_UNSIGNED_SHORT);
  uploadAttribute(g.weights1, src.weights1, kWeights1, 4, GL_FLOAT);
  g.skinnable = !src.joints0.empty() && !src.weights0.empty();
  g.twoInfluenceSets = g.skinnable && !src.joints1.empty() && !src.weights1.empty();
  uploadMorphTargets(src, g);
  g.hasNormals = !src.normals.empty();
  g.hasTangents = !src.tangents.empty() || !generated.empty();
  g.hasColors = !src.colors.empty();
  g.mode = primitive(src.mode);
  g.surface = isSurface(src.mode);
  g.indexed = src.indexed;
  if (src.indexed) {
    g.indices = GlBuffer::create();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(src.indices.size() * sizeof(std::uint32_t)),
                 src.indices.data(), GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(src.indices.size());
  } else {
    g.count = static_cast<GLsizei>(src.positions.size());
  }
  // Per-instance matrices come from the shared instance buffer, pointed at per draw.
  glBindBuffer(GL_ARRAY_BUFFER, instances.id());
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(kModelMatrix + c);
    glVertexAttribDivisor(kModelMatrix + c, 1);
  }
  glBindVertexArray(0);
}

void SceneRenderer::Impl::bindSkin(const Model& model, const std::vector<glm::mat4>& world,
                                   int skinIndex) {
  ShaderProgram& p = *mesh;
  const Skin& skin = model.skins[static_cast<std::size_t>(skinIndex)];
  computeJointMatrices(world, skin, joints);
  if (joints.empty()) joints.emplace_back(1.0f);
  glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_2D, jointTexture.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, static_cast<GLsizei>(joints.size()), 0, GL_RGBA,
               GL_FLOAT, &joints[0][0][0]);
  glActiveTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_2D, emptyTexture.id());
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D, emptyTexture.id());
  p.set("u_jointMatrices", 5);
  p.set("u_morphTargets", 6);
  p.set("u_morphWeights", 7);
  p.set("u_skinned", 1);
  p.set("u_twoInfluenceSets", 0);
  p.set("u_morphTargetCount", 0);
}

void SceneRenderer::setSkeletonOverlays(const std::vector<SkeletonOverlay>& overlays) {
  impl_->skeletons.clear();
  for (const SkeletonOverlay& o : overlays) {
    if (!o.geometry) continue;
    Impl::Overlay& out = impl_->skeletons.emplace_back();
    impl_->uploadGeometry(*o.geometry, out.gpu);
    // Drawn once, with the identity as its model matrix.
    glBindVertexArray(out.gpu.vao.id());
    for (GLuint c = 0; c < 4; ++c) glDisableVertexAttribArray(kModelMatrix + c);
    glBindVertexArray(0);
    out.skin = o.skin;
    out.color = o.color;
  }
}

void SceneRenderer::setCheckerImage(const Image* image) {
  impl_->checkerTexture.reset();
  if (!image || !image->decoded()) return;
  impl_->checkerTexture = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, impl_->checkerTexture.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image->width),
               static_cast<GLsizei>(image->height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void SceneRenderer::setModel(const Model* model) {
  model_ = model;
  materialStates_.assign(model ? model->materials.size() : 0, MaterialState{});
  meshAppearances_.assign(model ? model->nodes.size() : 0, MeshAppearance{});
  impl_->geometries.clear();
  impl_->textures.clear();
  if (!model) return;
  impl_->geometries.resize(model->geometries.size());
  for (std::size_t i = 0; i < model->geometries.size(); ++i)
    impl_->uploadGeometry(model->geometries[i], impl_->geometries[i]);
  // Colour textures in sRGB, data textures linear; made now so the first frame does not stall.
  for (const Material& m : model->materials) {
    if (m.baseColorTexture.present()) impl_->texture(*model, m.baseColorTexture.texture, true);
    if (m.emissiveTexture.present()) impl_->texture(*model, m.emissiveTexture.texture, true);
    for (const TextureRef* ref :
         {&m.metallicRoughnessTexture, &m.normalTexture, &m.occlusionTexture})
      if (ref->present()) impl_->texture(*model, ref->texture, false);
  }
}

GLuint SceneRenderer::Impl::texture(const Model& model, int index, bool srgb) {
  auto key = std::make_pair(index, srgb);
  if (auto it = textures.find(key); it != textures.end()) return it->second.id();
  GlTexture& out = textures[key];
  if (index < 0 || static_cast<std::size_t>(index) >= model.textures.size()) return 0;
  const Texture& t = model.textures[static_cast<std::size_t>(index)];
  if (t.image < 0 || static_cast<std::size_t>(t.image) >= model.images.size()) return 0;
  const Image& image = model.images[static_cast<std::size_t>(t.image)];
  if (!image.decoded()) return 0;
  if (image.width > static_cast<std::uint32_t>(maxTextureSize) ||
      image.height > static_cast<std::uint32_t>(maxTextureSize)) {
    log::warning("Texture " + std::to_string(index) + " (" + std::to_string(image.width) + "x" +
                 std::to_string(image.height) + ") exceeds the GPU limit of " +
                 std::to_string(maxTextureSize) + " pixels and is left out");
    return 0;
  }
  out = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, out.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
               static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image.rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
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
  return out.id();
}

void SceneRenderer::Impl::bindSlot(const Model& model, const char* slot, const char* samplerName,
                                   const TextureRef& ref, int unit, bool srgb) {
  const std::string s(slot);
  GLuint id = ref.present() ? texture(model, ref.texture, srgb) : 0;
  mesh->set((s + ".present").c_str(), id != 0 ? 1 : 0);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, id);
  mesh->set(samplerName, unit);
  if (!id) return;
  const std::uint32_t texCoord =
      ref.transform && ref.transform->texCoord ? *ref.transform->texCoord : ref.texCoord;
  mesh->set((s + ".texCoord").c_str(), static_cast<int>(texCoord));
  mesh->set((s + ".transform").c_str(), textureMatrix(ref));
  mesh->set((s + ".scale").c_str(), ref.scale);
}

void SceneRenderer::Impl::setMaterial(const Model& model, const std::vector<MaterialState>& states,
                                      int materialIndex, const GpuGeometry& g,
                                      const MeshAppearance* appearance) {
  // A primitive without a material gets glTF's default material; the scene's default
  // material is a lit white.
  static const Material kDefault;
  static const Material kSceneDefault = [] {
    Material m;
    m.metallicFactor = 0;
    return m;
  }();
  using Kind = MeshAppearance::Kind;
  Material sceneDefault = kSceneDefault;
  if (appearance && appearance->kind == Kind::Default) {
    materialIndex = -2;
    sceneDefault.baseColorFactor = glm::vec4(appearance->color, 1);
  }
  if (appearance && appearance->kind == Kind::Diagnostic) materialIndex = appearance->source;
  const Material& m =
      materialIndex == -2 ? sceneDefault
      : materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < model.materials.size()
          ? model.materials[static_cast<std::size_t>(materialIndex)]
          : kDefault;
  ShaderProgram& p = *mesh;
  p.set("u_baseColorFactor", m.baseColorFactor);
  p.set("u_metallicFactor", m.metallicFactor);
  p.set("u_roughnessFactor", m.roughnessFactor);
  p.set("u_emissive", m.emissiveFactor * m.emissiveStrength);
  p.set("u_alphaMode", static_cast<int>(m.alphaMode));
  p.set("u_alphaCutoff", m.alphaCutoff);
  // Points and lines have no surface to light: they show their base colour.
  p.set("u_unlit", (m.unlit || !g.surface) ? 1 : 0);
  p.set("u_hasNormals", g.hasNormals ? 1 : 0);
  p.set("u_hasTangents", g.hasTangents ? 1 : 0);
  bindSlot(model, "u_baseColorSlot", "u_baseColorTexture", m.baseColorTexture, 0, true);
  bindSlot(model, "u_metallicRoughnessSlot", "u_metallicRoughnessTexture",
           m.metallicRoughnessTexture, 1, false);
  bindSlot(model, "u_normalSlot", "u_normalTexture", m.normalTexture, 2, false);
  bindSlot(model, "u_occlusionSlot", "u_occlusionTexture", m.occlusionTexture, 3, false);
  bindSlot(model, "u_emissiveSlot", "u_emissiveTexture", m.emissiveTexture, 4, true);
  MaterialState state =
      materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < states.size()
          ? states[static_cast<std::size_t>(materialIndex)]
          : MaterialState{};
  int channel = 0;
  if (appearance && appearance->kind != Kind::Own) {
    state = appearance->state;
    if (appearance->kind == Kind::Diagnostic) channel = static_cast<int>(appearance->channel);
  }
  p.set("u_channel", channel);
  p.set("u_flatColor", appearance ? appearance->color : glm::vec3(1));
  p.set("u_hasColors", g.hasColors ? 1 : 0);
  glActiveTexture(GL_TEXTURE8);
  glBindTexture(GL_TEXTURE_2D, checkerTexture ? checkerTexture.id() : emptyTexture.id());
  p.set("u_checkerTexture", 8);
  // Diagnostic materials are plain materials: back faces culled whatever the file says.
  const bool doubleSided = channel == 0 && m.doubleSided;
  if (state.backFaceCulling && !doubleSided && g.surface)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, state.wireframe ? GL_LINE : GL_FILL);
}

void SceneRenderer::render(const RenderTarget& target, const FrameView& view,
                           const SceneLighting& lighting, const GridSettings& grid,
                           const FrameSettings& settings) {
  Impl& d = *impl_;
  stats_ = {};
  target.bindForDrawing();
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClearColor(settings.clearColor.r, settings.clearColor.g, settings.clearColor.b,
               settings.clearColor.a);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_MULTISAMPLE);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glDisable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(GL_BACK);

  const glm::mat4 viewProjection = view.projection * view.view;

  // Collect what to draw: opaque and masked items batched by geometry and material, blended
  // items one by one so they can be sorted back to front.
  std::vector<DrawItem> solid, blended;
  std::vector<glm::mat4> world;
  if (model_) {
    const Model& model = *model_;
    computeWorldMatrices(model, world);
    std::map<std::tuple<int, int, bool>, std::size_t> batches;
    for (int n : model.meshes) {
      if (n <= 0 || static_cast<std::size_t>(n) >= model.nodes.size()) continue;
      const SceneNode& node = model.nodes[static_cast<std::size_t>(n)];
      if (node.geometry < 0 || static_cast<std::size_t>(node.geometry) >= d.geometries.size())
        continue;
      std::vector<glm::mat4> worlds;
      if (node.instanceTransforms.empty())
        worlds.push_back(world[n]);
      else
        for (const auto& t : node.instanceTransforms) worlds.push_back(world[n] * t);
      const bool blend =
          node.material >= 0 && static_cast<std::size_t>(node.material) < model.materials.size() &&
          model.materials[static_cast<std::size_t>(node.material)].alphaMode == AlphaMode::Blend;
      const GpuGeometry& gpu = d.geometries[static_cast<std::size_t>(node.geometry)];
      const bool skinned = gpu.skinnable && node.skin >= 0 &&
                           static_cast<std::size_t>(node.skin) < model.skins.size();
      const bool ownLook =
          static_cast<std::size_t>(n) >= meshAppearances_.size() ||
          meshAppearances_[static_cast<std::size_t>(n)].kind == MeshAppearance::Kind::Own;
      if (skinned || gpu.morphTargetCount > 0 || !ownLook) {
        // Deformed meshes are drawn one by one. A skinned mesh follows its joints' world
        // matrices, which already hold every parent transform.
        const glm::mat4 w = skinned ? glm::mat4(1.0f) : worlds.front();
        // Diagnostic materials are opaque whatever the own material's alpha mode.
        const bool blendNow = blend && ownLook;
        const bool mirrored = glm::determinant(glm::mat3(world[n])) < 0;
        const Aabb box =
            model.geometries[static_cast<std::size_t>(node.geometry)].localBounds.transformed(
                world[n]);
        DrawItem item{n,        node.geometry, node.material,
                      mirrored, {w},           glm::length(box.center() - view.cameraPosition)};
        (blendNow ? blended : solid).push_back(std::move(item));
        continue;
      }
      for (const glm::mat4& w : worlds) {
        const bool mirrored = glm::determinant(glm::mat3(w)) < 0;
        if (blend) {
          const Aabb box =
              model.geometries[static_cast<std::size_t>(node.geometry)].localBounds.transformed(w);
          const glm::vec3 c = box.center();
          blended.push_back({-1,
                             node.geometry,
                             node.material,
                             mirrored,
                             {w},
                             glm::length(c - view.cameraPosition)});
          continue;
        }
        auto key = std::make_tuple(node.geometry, node.material, mirrored);
        auto [it, added] = batches.try_emplace(key, solid.size());
        if (added) solid.push_back({-1, node.geometry, node.material, mirrored, {}, 0});
        solid[it->second].worlds.push_back(w);
      }
    }
  }
  // The grid is a blended item too, sorted with the model's blended parts.
  const bool drawGrid = grid.visible;
  const float gridDepth = glm::length(view.cameraPosition);  // the grid is centred on the origin
  std::stable_sort(blended.begin(), blended.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

  // One instance buffer for the whole frame.
  d.instanceData.clear();
  auto appendInstances = [&](const DrawItem& item) {
    for (const glm::mat4& w : item.worlds) {
      const float* m = &w[0][0];
      d.instanceData.insert(d.instanceData.end(), m, m + 16);
    }
  };
  for (const auto& item : solid) appendInstances(item);
  for (const auto& item : blended) appendInstances(item);
  glBindBuffer(GL_ARRAY_BUFFER, d.instances.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.instanceData.size() * sizeof(float)),
               d.instanceData.data(), GL_STREAM_DRAW);

  ShaderProgram& p = *d.mesh;
  p.use();
  p.set("u_viewProjection", viewProjection);
  p.set("u_cameraPosition", view.cameraPosition);
  p.set("u_hemiDirection", lighting.hemi.direction);
  p.set("u_hemiSky", lighting.hemi.diffuse * lighting.hemi.intensity);
  p.set("u_hemiGround", lighting.hemi.groundColor * lighting.hemi.intensity);
  p.set("u_hemiSpecular", lighting.hemi.specular * lighting.hemi.intensity);
  const int lights =
      std::min<int>(static_cast<int>(lighting.directional.size()), kMaxDirectionalLights);
  p.set("u_lightCount", lights);
  for (int i = 0; i < lights; ++i) {
    const DirectionalLight& l = lighting.directional[static_cast<std::size_t>(i)];
    const std::string idx = "[" + std::to_string(i) + "]";
    p.set(("u_lightDirection" + idx).c_str(), l.direction);
    p.set(("u_lightColor" + idx).c_str(), l.diffuse * l.intensity);
    p.set(("u_lightSpecular" + idx).c_str(), l.specular * l.intensity);
  }

  GLsizei instanceBase = 0;
  auto drawItem = [&](const DrawItem& item) {
    const GpuGeometry& g = d.geometries[static_cast<std::size_t>(item.geometry)];
    glBindVertexArray(g.vao.id());
    // Attributes a geometry lacks read these constants.
    if (!g.hasColors) glVertexAttrib4f(kColor, 1, 1, 1, 1);
    if (!g.hasNormals) glVertexAttrib3f(kNormal, 0, 0, 1);
    if (!g.tangents) glVertexAttrib4f(kTangent, 0, 0, 0, 1);
    if (!g.uv0) glVertexAttrib2f(kUv0, 0, 0);
    if (!g.uv1) glVertexAttrib2f(kUv1, 0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, d.instances.id());
    const auto base = static_cast<std::uintptr_t>(instanceBase) * kInstanceStride;
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(kModelMatrix + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
    const MeshAppearance* appearance =
        item.node >= 0 && static_cast<std::size_t>(item.node) < meshAppearances_.size()
            ? &meshAppearances_[static_cast<std::size_t>(item.node)]
            : nullptr;
    d.setMaterial(*model_, materialStates_, item.material, g, appearance);
    if (appearance && appearance->kind == MeshAppearance::Kind::Diagnostic &&
        appearance->channel == DiagnosticChannel::Normals && !world.empty())
      p.set("u_normalToGltf", glm::mat3(glm::inverse(glm::mat3(world[0]))));
    d.bindDeformation(*model_, world, item, g);
    // glTF winds front faces counter-clockwise in its right-handed space; seen through our
    // left-handed view they stay counter-clockwise only after a mirroring transform (the root
    // node has one).
    glFrontFace(item.mirrored ? GL_CCW : GL_CW);
    p.set("u_frontFacingFlip", 0);
    const auto count = static_cast<GLsizei>(item.worlds.size());
    if (g.indexed)
      glDrawElementsInstanced(g.mode, g.count, GL_UNSIGNED_INT, nullptr, count);
    else
      glDrawArraysInstanced(g.mode, 0, g.count, count);
    instanceBase += count;
    ++stats_.drawCalls;
    stats_.instances += static_cast<std::uint64_t>(count);
  };

  for (const auto& item : solid) drawItem(item);

  auto drawGridNow = [&] {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    ShaderProgram& gp = *d.grid;
    gp.use();
    gp.set("u_viewProjection", viewProjection);
    glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(grid.size, 1.0f, grid.size));
    gp.set("u_model", model);
    gp.set("u_mainColor", grid.mainColor);
    gp.set("u_lineColor", grid.lineColor);
    gp.set("u_gridRatio", grid.gridRatio);
    gp.set("u_majorUnitFrequency", grid.majorUnitFrequency);
    gp.set("u_minorUnitVisibility", grid.minorUnitVisibility);
    gp.set("u_opacity", grid.opacity);
    gp.set("u_gridOffset", grid.offset);
    glDisable(GL_CULL_FACE);  // seen from below too
    glBindVertexArray(d.gridVao.id());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++stats_.drawCalls;
    p.use();
  };

  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  bool gridDrawn = !drawGrid;
  for (const auto& item : blended) {
    if (!gridDrawn && item.depth < gridDepth) {
      drawGridNow();
      gridDrawn = true;
    }
    drawItem(item);
  }
  if (!gridDrawn) drawGridNow();

  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  if ((settings.bounds && model_) || settings.axes) {
    ShaderProgram& fp = *d.flat;
    fp.use();
    fp.set("u_viewProjection", viewProjection);
    glBindVertexArray(d.flatVao.id());
    glBindBuffer(GL_ARRAY_BUFFER, d.flatVertices.id());
    glDisable(GL_CULL_FACE);
    if (settings.bounds && model_) {
      d.lines.clear();
      for (int n : model_->meshes) {
        if (n <= 0 || static_cast<std::size_t>(n) >= model_->nodes.size()) continue;
        const SceneNode& node = model_->nodes[static_cast<std::size_t>(n)];
        if (node.geometry < 0 ||
            static_cast<std::size_t>(node.geometry) >= model_->geometries.size())
          continue;
        const Aabb& box = model_->geometries[static_cast<std::size_t>(node.geometry)].localBounds;
        if (box.empty()) continue;
        glm::vec3 corner[8];
        for (int i = 0; i < 8; ++i) {
          const glm::vec3 local((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                (i & 4) ? box.max.z : box.min.z);
          corner[i] = glm::vec3(world[static_cast<std::size_t>(n)] * glm::vec4(local, 1));
        }
        static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : kEdges)
          for (int k : e)
            d.lines.insert(d.lines.end(), {corner[k].x, corner[k].y, corner[k].z, 1, 1, 1});
      }
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.lines.size() * sizeof(float)),
                   d.lines.data(), GL_STREAM_DRAW);
      const auto count = static_cast<GLsizei>(d.lines.size() / 6);
      glDepthMask(GL_FALSE);
      fp.set("u_useColor", 1);
      // Hidden parts first, in the dark colour; then the visible ones in white.
      glDepthFunc(GL_GREATER);
      fp.set("u_color", glm::vec3(0.1f));
      glDrawArrays(GL_LINES, 0, count);
      glDepthFunc(GL_LEQUAL);
      fp.set("u_color", glm::vec3(1.0f));
      glDrawArrays(GL_LINES, 0, count);
      glDepthMask(GL_TRUE);
      stats_.drawCalls += 2;
    }
    if (settings.axes) {
      glClear(GL_DEPTH_BUFFER_BIT);
      fp.set("u_useColor", 0);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.axes.size() * sizeof(float)),
                   d.axes.data(), GL_STATIC_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.axes.size() / 6));
      ++stats_.drawCalls;
    }
  }
  // Skeleton displays: their own layer over a cleared depth buffer, lit only by the layer's
  // hemispheric light.
  if (!d.skeletons.empty() && model_) {
    glClear(GL_DEPTH_BUFFER_BIT);
    p.use();
    p.set("u_hemiDirection", glm::vec3(0, 1, 0));
    p.set("u_hemiSky", glm::vec3(0.7f));
    p.set("u_hemiGround", glm::vec3(0.5f * 0.7f));
    p.set("u_hemiSpecular", glm::vec3(0));
    p.set("u_lightCount", 0);
    for (const Impl::Overlay& o : d.skeletons) {
      if (o.skin < 0 || static_cast<std::size_t>(o.skin) >= model_->skins.size()) continue;
      glBindVertexArray(o.gpu.vao.id());
      const glm::mat4 identity(1.0f);
      for (GLuint c = 0; c < 4; ++c) glVertexAttrib4fv(kModelMatrix + c, &identity[c][0]);
      glVertexAttrib4f(kColor, 1, 1, 1, 1);
      MeshAppearance look{MeshAppearance::Kind::Default};
      look.color = o.color;
      look.state.backFaceCulling = false;
      d.setMaterial(*model_, materialStates_, -1, o.gpu, &look);
      d.bindSkin(*model_, world, o.skin);
      glFrontFace(GL_CCW);
      glDrawArrays(GL_TRIANGLES, 0, o.gpu.count);
      ++stats_.drawCalls;
    }
  }
  glBindVertexArray(0);
  target.resolve();
}

}  // namespace ombrix::engine::gl
