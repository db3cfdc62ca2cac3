#include "engine/gl/SceneRenderer.h"

#include <algorithm>

#include "engine/animation/Deformation.h"
#include "engine/gl/AxesPass.h"
#include "engine/gl/BoundsPass.h"
#include "engine/gl/DrawList.h"
#include "engine/gl/FlatProgram.h"
#include "engine/gl/MeshPass.h"
#include "engine/gl/NormalsPass.h"
#include "engine/gl/OutlinePass.h"
#include "engine/gl/PivotsPass.h"
#include "engine/gl/SceneResources.h"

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
  std::vector<glm::mat4> world;
  NormalsPass normals;
  PivotsPass pivots;
  OutlinePass outline;
  std::vector<int> hidden, outlined, tinted;  // ascending
  glm::vec3 highlightColor{1};
  DrawList outlinedList, tintedList;
};

SceneRenderer::SceneRenderer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SceneRenderer::~SceneRenderer() = default;

Result<std::unique_ptr<SceneRenderer>> SceneRenderer::create() {
  auto mesh = MeshPass::create();
  if (!mesh) return Error{mesh.error()};
  auto grid = GridPass::create();
  if (!grid) return Error{grid.error()};
  auto flat = FlatProgram::build();
  if (!flat) return Error{flat.error()};
  auto outline = OutlinePass::create();
  if (!outline) return Error{outline.error()};
  auto parts = std::make_unique<Parts>(Parts{std::move(*mesh),
                                             std::move(*grid),
                                             std::move(*flat),
                                             {},
                                             {},
                                             {},
                                             {},
                                             {},
                                             {},
                                             {},
                                             {},
                                             {},
                                             std::move(*outline),
                                             {},
                                             {},
                                             {},
                                             glm::vec3(1),
                                             {},
                                             {}});
  return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(parts)));
}

std::uint64_t SceneRenderer::modelGpuBytes() const {
  return parts_->resources.modelBytes();
}

void SceneRenderer::setModel(const Model* model) {
  model_ = model;
  parts_->looks.reset(model);
  parts_->resources.setModel(model);
  parts_->drawList.clear();
  parts_->hidden.clear();
  parts_->outlined.clear();
  parts_->tinted.clear();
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
  target.bindForDrawing();
  beginFrame(settings.clearColor);
  const glm::mat4 viewProjection = view.projection * view.view;

  p.drawList.clear();
  p.world.clear();
  if (model_) {
    computeWorldMatrices(*model_, p.world);
    p.drawList.build(*model_, p.world, p.resources, p.looks, view.cameraPosition, nullptr,
                     &p.hidden);
  }
  p.drawList.uploadInstances();
  p.mesh.begin(viewProjection, view.cameraPosition, lighting);

  // Without a model there are no items to draw with it.
  std::optional<MeshFrame> frame;
  if (model_) frame.emplace(MeshFrame{*model_, p.world, p.resources, p.looks});
  auto drawItem = [&](const DrawItem& item) {
    p.mesh.draw(*frame, p.drawList, item);
    ++stats_.drawCalls;
    stats_.instances += item.worlds.size();
  };
  for (const DrawItem& item : p.drawList.solid()) drawItem(item);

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
  target.resolve();
}

}  // namespace ombrix::engine::gl
