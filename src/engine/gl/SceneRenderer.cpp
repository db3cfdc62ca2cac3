#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/animation/Deformation.h"
#include "engine/gl/AxesPass.h"
#include "engine/gl/BoundsPass.h"
#include "engine/gl/DrawList.h"
#include "engine/gl/FlatProgram.h"
#include "engine/gl/MaterialBinder.h"
#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/MeshPass.h"
#include "engine/gl/NormalsPass.h"
#include "engine/gl/OutlinePass.h"
#include "engine/gl/PivotsPass.h"
#include "engine/gl/SceneResources.h"
#include "engine/gl/SkyPass.h"
#include "engine/gl/TransmissionBackdrop.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {

struct SceneRenderer::Parts {
  MeshPass mesh;
  GridPass grid;
  FlatProgram flat;
  AxesPass axes;
  BoundsPass bounds;
  SceneResources resources;
  AppearanceTable looks;
  DrawList drawList;
  SkeletonLayer skeletons;
  FramePost post;
  SkyPass sky;
  std::unique_ptr<EnvironmentMaps> environments;  // made on first use
  std::vector<glm::mat4> world;
  NormalsPass normals;
  PivotsPass pivots;
  OutlinePass outline;
  TransmissionBackdrop backdrop;
  std::vector<int> hidden, outlined, tinted;  // ascending
  glm::vec3 highlightColor{1};
  DrawList outlinedList, tintedList;
};

SceneRenderer::SceneRenderer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SceneRenderer::~SceneRenderer() = default;

Result<std::unique_ptr<SceneRenderer>> SceneRenderer::create(
    std::optional<TextureBudget> textureBudget) {
  auto mesh = MeshPass::create(textureBudget);
  if (!mesh) return Error{mesh.error()};
  auto grid = GridPass::create();
  if (!grid) return Error{grid.error()};
  auto flat = FlatProgram::build();
  if (!flat) return Error{flat.error()};
  auto post = FramePost::create();
  if (!post) return Error{post.error()};
  auto sky = SkyPass::create();
  if (!sky) return Error{sky.error()};
  auto outline = OutlinePass::create();
  if (!outline) return Error{outline.error()};
  auto parts = std::make_unique<Parts>(Parts{.mesh = std::move(*mesh),
                                             .grid = std::move(*grid),
                                             .flat = std::move(*flat),
                                             .post = std::move(*post),
                                             .sky = std::move(*sky),
                                             .outline = std::move(*outline)});
  return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(parts)));
}

std::uint64_t SceneRenderer::modelGpuBytes() const {
  return parts_->resources.modelBytes();
}

void SceneRenderer::setModel(const Model* model) {
  beginModel(model, {.wholeBytes = std::numeric_limits<std::uint64_t>::max()});
  continueModel();
}

void SceneRenderer::beginModel(const Model* model, UploadSchedule::Pace pace) {
  model_ = nullptr;
  pending_ = model;
  awaiting_ = true;
  parts_->looks.reset(nullptr);
  parts_->drawList.clear();
  parts_->hidden.clear();
  parts_->outlined.clear();
  parts_->tinted.clear();
  parts_->resources.beginModel(model, pace);
}

bool SceneRenderer::continueModel() {
  if (!awaiting_) return true;
  if (!parts_->resources.uploadSome()) return false;
  awaiting_ = false;
  model_ = pending_;
  pending_ = nullptr;
  parts_->looks.reset(model_);
  return true;
}

std::uint64_t SceneRenderer::modelUploadedBytes() const {
  return parts_->resources.uploadedBytes();
}

std::uint64_t SceneRenderer::modelUploadBytes() const {
  return parts_->resources.uploadBytes();
}

int SceneRenderer::modelUploadFrames() const {
  return parts_->resources.schedule().frames();
}

double SceneRenderer::modelUploadMs() const {
  return parts_->resources.schedule().busyMs();
}

void SceneRenderer::setHiddenNodes(std::vector<int> nodes) {
  std::sort(nodes.begin(), nodes.end());
  parts_->hidden = std::move(nodes);
}

void SceneRenderer::setHighlights(std::vector<int> outlined, std::vector<int> tinted,
                                  const glm::vec3& color) {
  std::sort(outlined.begin(), outlined.end());
  std::sort(tinted.begin(), tinted.end());
  parts_->outlined = std::move(outlined);
  parts_->tinted = std::move(tinted);
  parts_->highlightColor = color;
}

std::optional<MeshAppearance> SceneRenderer::meshAppearance(int node) const {
  return parts_->looks.appearance(node);
}

void SceneRenderer::setMeshAppearance(int node, MeshAppearance look) {
  parts_->looks.setAppearance(node, std::move(look));
}

std::optional<MaterialState> SceneRenderer::materialState(int node) const {
  return parts_->looks.state(node);
}

void SceneRenderer::setWireframe(int node, bool on) {
  parts_->looks.setWireframe(node, on);
}

void SceneRenderer::setBackFaceCulling(int node, bool on) {
  parts_->looks.setBackFaceCulling(node, on);
}

void SceneRenderer::setCheckerImage(const Image* image) {
  parts_->resources.setCheckerImage(image);
}

float SceneRenderer::anisotropy() const {
  return parts_->resources.anisotropy();
}
float SceneRenderer::maxAnisotropy() const {
  return parts_->resources.maxAnisotropy();
}
void SceneRenderer::setAnisotropy(float degree) {
  parts_->resources.setAnisotropy(degree);
}

void SceneRenderer::setSkeletonOverlays(const std::vector<SkeletonOverlay>& overlays) {
  parts_->skeletons.set(overlays, parts_->resources.maxTextureSize());
}

namespace {

// Light the image stage would clip anyway (no curve, no bloom: above 1 / exposure) is clipped as
// it is drawn, so that the multisample resolve and blending average what will be shown: bright
// edges stay smooth.
float lightCeiling(const PostSettings& post) {
  if (post.bypass) return 1.0f;
  if (post.toneMapping != ToneMapping::None || (post.bloom && post.bloomIntensity > 0))
    return 65000.0f;
  return post.exposure > 1.0f / 65000.0f ? 1.0f / post.exposure : 65000.0f;
}

}  // namespace

Result<EnvironmentMaps*> SceneRenderer::environmentMaps() {
  if (!parts_->environments) {
    auto maps = EnvironmentMaps::create();
    if (!maps) return Error{maps.error()};
    parts_->environments = std::move(*maps);
  }
  return parts_->environments.get();
}

void SceneRenderer::useEnvironment(ProceduralEnvironment sky) {
  // Made by the first frame that shows it: a start-up that applies its settings one after the
  // other (a preset's sky, then a picture) makes only the one it ends with.
  pendingSky_ = sky;
  environment_ = nullptr;
}

void SceneRenderer::prepareEnvironment() {
  if (!pendingSky_) return;
  const ProceduralEnvironment sky = *pendingSky_;
  pendingSky_.reset();
  auto maps = environmentMaps();
  if (!maps) {
    log::error("No environment lighting: " + maps.error());
    return;
  }
  environment_ = &(*maps)->procedural(sky);
}

Result<void> SceneRenderer::useEnvironment(const std::string& key,
                                           const EnvironmentPicture& picture) {
  auto maps = environmentMaps();
  if (!maps) return Error{maps.error()};
  auto light = (*maps)->picture(key, picture);
  if (!light) return Error{light.error()};
  environment_ = *light;
  pendingSky_.reset();
  return {};
}

bool SceneRenderer::hasEnvironment(const std::string& key) const {
  return parts_->environments && parts_->environments->find(key);
}

Result<void> SceneRenderer::useKeptEnvironment(const std::string& key) {
  const EnvironmentLight* light = parts_->environments ? parts_->environments->find(key) : nullptr;
  if (!light) return Error{"no environment is kept under " + key};
  environment_ = light;
  pendingSky_.reset();
  return {};
}

void SceneRenderer::clearEnvironment() {
  environment_ = nullptr;
  pendingSky_.reset();
}

void SceneRenderer::beginFrame(const glm::vec4& clearColor) {
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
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
}

void SceneRenderer::render(FrameTarget& target, const FrameView& view,
                           const SceneLighting& lighting, const GridSettings& grid,
                           const FrameSettings& settings) {
  Parts& p = *parts_;
  stats_ = {};
  prepareEnvironment();
  target.bindForDrawing();
  // The scene is drawn over nothing; the image stage puts it over the clear colour.
  beginFrame(glm::vec4(0));
  const glm::mat4 viewProjection = view.projection * view.view;

  p.drawList.clear();
  p.world.clear();
  if (model_) {
    computeWorldMatrices(*model_, p.world);
    p.drawList.build(*model_, p.world, p.resources, p.looks, view.cameraPosition, nullptr,
                     &p.hidden);
  }
  p.drawList.uploadInstances();
  // World directions into the environment's: the environment turned by the rotation.
  const glm::mat3 environmentTurn =
      glm::mat3(glm::rotate(glm::mat4(1.0f), -settings.environmentRotation, glm::vec3(0, 1, 0)));
  if (environment_ && settings.skybox && settings.clearColor.a >= 1) {
    p.sky.draw(*environment_, viewProjection, environmentTurn);
    ++stats_.drawCalls;
  }
  MeshEnvironment environment;
  if (environment_)
    environment = {environment_, parts_->environments->brdfTable(), environmentTurn,
                   lighting.hemi.intensity};
  p.mesh.begin(viewProjection, view.cameraPosition, lighting, environment,
               lightCeiling(settings.post));

  // Without a model there are no items to draw with it.
  std::optional<MeshFrame> frame;
  if (model_) frame.emplace(MeshFrame{*model_, p.world, p.resources, p.looks});
  auto drawItem = [&](const DrawItem& item) {
    p.mesh.draw(*frame, p.drawList, item);
    ++stats_.drawCalls;
    stats_.instances += item.worlds.size();
  };
  // Transmissive surfaces see what was drawn before them: the opaque rest of the scene first,
  // then a copy of it as their backdrop, then they.
  auto transmissive = [&](const DrawItem& item) {
    return frame &&
           (MaterialBinder::features(frame->looks.lookOf(*model_, item.node, item.material)) &
            kFeatureTransmission);
  };
  bool anyTransmissive = false;
  for (const DrawItem& item : p.drawList.solid()) {
    if (transmissive(item))
      anyTransmissive = true;
    else
      drawItem(item);
  }
  for (const DrawItem& item : p.drawList.blended()) anyTransmissive |= transmissive(item);
  if (anyTransmissive) {
    if (p.backdrop.capture())
      p.mesh.setTransmissionBackdrop(p.backdrop.texture(), p.backdrop.maxLod());
    for (const DrawItem& item : p.drawList.solid())
      if (transmissive(item)) drawItem(item);
  }

  // The grid is blended too, sorted with the model's blended parts (it is centred on the
  // origin).
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  const float gridDepth = glm::length(view.cameraPosition);
  bool gridDrawn = !grid.visible;
  auto drawGrid = [&] {
    p.grid.draw(viewProjection, grid);
    ++stats_.drawCalls;
    p.mesh.resume();
    gridDrawn = true;
  };
  for (const DrawItem& item : p.drawList.blended()) {
    if (!gridDrawn && item.depth < gridDepth) drawGrid();
    drawItem(item);
  }
  if (!gridDrawn) drawGrid();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  if (settings.wireframeOverlay && frame) {
    // Pulled toward the camera so the edges win the depth test against their own faces.
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1, -1);
    for (const auto* items : {&p.drawList.solid(), &p.drawList.blended()})
      for (const DrawItem& item : *items) {
        p.mesh.drawWire(*frame, p.drawList, item, glm::vec3(0.75f, 0.78f, 1.0f));
        ++stats_.drawCalls;
      }
    glDisable(GL_POLYGON_OFFSET_LINE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  if ((settings.bounds && model_) || settings.axes || (settings.normals && model_)) {
    p.flat.begin(viewProjection);
    if (settings.normals && model_)
      stats_.drawCalls +=
          p.normals.draw(p.flat, *model_, p.world, settings.normalLength, settings.normalColor);
    if (settings.bounds && model_) stats_.drawCalls += p.bounds.draw(p.flat, *model_, p.world);
    if (settings.axes) {
      p.axes.draw(p.flat);
      ++stats_.drawCalls;
    }
  }
  if (!p.skeletons.empty() && frame) stats_.drawCalls += p.skeletons.draw(p.mesh, *frame);
  if (settings.pivots && model_) {
    p.flat.begin(viewProjection);
    stats_.drawCalls += p.pivots.draw(p.flat, *model_, p.world);
  }
  if (frame && (!p.outlined.empty() || !p.tinted.empty())) {
    p.outlinedList.build(*model_, p.world, p.resources, p.looks, view.cameraPosition, &p.outlined,
                         &p.hidden);
    p.tintedList.build(*model_, p.world, p.resources, p.looks, view.cameraPosition, &p.tinted,
                       &p.hidden);
    // Two pixels of line at a display scale of 1; a larger frame draws a wider one.
    const float line = std::max(2.0f, static_cast<float>(target.height()) / 400.0f);
    stats_.drawCalls += p.outline.draw(p.mesh, *frame, p.outlinedList, p.tintedList,
                                       p.highlightColor, target.width(), target.height(), line);
  }
  glBindVertexArray(0);
  PostSettings post = settings.post;
  post.background = settings.clearColor;
  target.resolve(&p.post, &post);
}

}  // namespace ombrix::engine::gl
