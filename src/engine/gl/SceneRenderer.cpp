#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>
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
  // The frame's hidden nodes: `hidden` and those the model's file hides as posed (ascending).
  std::vector<int> frameHidden;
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
  dropFrame();  // its items are the old model's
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

void SceneRenderer::frameState() {
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_MULTISAMPLE);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glDisable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(GL_BACK);
}

// A frame in steps: its state as taken at the start, and how far it has come. The model's items
// are drawn in stages, in the order a whole frame draws them: the solid ones that are not
// transmissive, the transmissive ones over a copy of those, the blended ones (with the grid
// among them), the wireframe overlay's lines over all; the overlays and the resolve close it.
struct SceneRenderer::FrameJob {
  enum class Stage { Solid, Transmissive, Blended, Wire, Done };
  FrameTarget* target = nullptr;
  std::uint64_t targetFrames = 0;  // the target's count when the frame started
  FrameView view;
  SceneLighting lighting;
  GridSettings grid;
  FrameSettings settings;
  glm::mat4 viewProjection{1};
  std::uint64_t budget = 0;
  // The frame in bands of rows (scissored), each drawn whole before the next; 0: one band of
  // the target's height. A band's rows are fixed when it opens.
  // A band may be drawn in tiles side by side, `columns` of them (its rows' pixels cost more
  // than a step's time); they too are fixed when the band's first tile opens.
  int rows = 0, columns = 1;
  int bandTop = 0, bandRows = 0;  // the open band, from the target's row 0
  int bandColumns = 1, tile = 0;  // its tiles, and the open (or next) one
  int band = 0;                   // bands opened so far
  bool bandOpen = false;
  // The model and the overlays are drawn; the resolve is the frame's last step.
  bool closing = false;
  Stage stage = Stage::Solid;
  std::size_t item = 0;            // the stage's next item
  GLsizei itemDone = 0;            // of it: instances drawn, or vertices of a single instance
  std::vector<bool> transmissive;  // per solid item
  bool anyTransmissive = false, gridDrawn = false, resumed = false;
  std::uint64_t work = 0, done = 0;  // vertices in all and drawn
  Stats stats;
  bool countStats = true;  // the first band counts the model's draws

  FrameJob() = default;
  FrameJob(const FrameJob&) = delete;
  FrameJob& operator=(const FrameJob&) = delete;
};

namespace {

// Vertices a draw of the whole item submits.
std::uint64_t itemWork(const GpuGeometry& g, const DrawItem& item) {
  return static_cast<std::uint64_t>(std::max(g.count, 0)) * item.worlds.size();
}

// Vertices per primitive where a single instance can be cut between primitives; 0 where it
// cannot (strips, fans and loops share vertices across the cut).
GLsizei primitiveSize(GLenum mode) {
  switch (mode) {
    case GL_TRIANGLES:
      return 3;
    case GL_LINES:
      return 2;
    case GL_POINTS:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void SceneRenderer::render(FrameTarget& target, const FrameView& view,
                           const SceneLighting& lighting, const GridSettings& grid,
                           const FrameSettings& settings) {
  startFrame(target, view, lighting, grid, settings, 0, 0);
  continueFrame();
}

void SceneRenderer::startFrame(FrameTarget& target, const FrameView& view,
                               const SceneLighting& lighting, const GridSettings& grid,
                               const FrameSettings& settings, std::uint64_t budget, int rows) {
  dropFrame();
  job_ = std::make_unique<FrameJob>();
  FrameJob& j = *job_;
  j.target = &target;
  j.view = view;
  j.lighting = lighting;
  j.grid = grid;
  j.settings = settings;
  j.budget = budget;
  j.rows = rows;
  openFrame(j);
  j.targetFrames = target.frameCount();
}

void SceneRenderer::dropFrame() {
  job_.reset();
}

double SceneRenderer::frameProgress() const {
  if (!job_) return 1;
  const FrameJob& j = *job_;
  if (j.closing) return 1;
  const double inBand =
      j.work == 0 ? (j.bandOpen ? 0 : 1)
                  : std::min(1.0, static_cast<double>(j.done) / static_cast<double>(j.work));
  const int height = std::max(j.target->height(), 1);
  if (!j.bandOpen && j.band == 0) return 0;
  const double inRows = (j.tile + (j.bandOpen ? inBand : 0)) / std::max(j.bandColumns, 1);
  return std::min(1.0, (j.bandTop + j.bandRows * inRows) / height);
}

void SceneRenderer::setJobBudget(std::uint64_t budget) {
  job_->budget = budget;
}

int SceneRenderer::nextBandTop() const {
  if (!job_) return 0;
  // A band drawn in tiles is done after its last tile.
  return job_->bandOpen || job_->tile > 0 ? job_->bandTop + job_->bandRows : job_->bandTop;
}

void SceneRenderer::setFrameRows(int rows, int columns) {
  if (job_ && job_->rows > 0 && rows > 0) {
    job_->rows = rows;
    job_->columns = std::max(columns, 1);
  }
}

void SceneRenderer::finishFrame() {
  if (!job_) return;
  // The open band is drawn to its end, the rest of the frame in one more band.
  job_->budget = 0;
  job_->rows = 0;
  job_->columns = 1;
  for (int i = 0; i < 1000000 && job_; ++i) continueFrame();
}

bool SceneRenderer::continueFrame() {
  if (!job_) return true;
  FrameJob& j = *job_;
  step_ = {};
  // A resized target lost what was drawn into it.
  if (j.target->frameCount() != j.targetFrames) {
    dropFrame();
    return false;
  }
  const bool stepped = j.budget > 0 || j.rows > 0;
  if (j.closing) {
    resumeFrame(j);
    completeFrame(j, stepped);
    return true;
  }
  if (j.resumed) resumeFrame(j);
  if (!j.bandOpen) openBand(j);
  const std::uint64_t doneBefore = j.done;
  const bool bandDone = drawShare(j);
  step_.vertices = j.done - doneBefore;
  if (!bandDone) step_.cut = true;
  if (bandDone) {
    step_.top = j.bandTop;
    step_.rows = j.bandRows;
    step_.columns = j.bandColumns;
    j.bandOpen = false;
    if (++j.tile >= j.bandColumns) {
      step_.bandDone = true;
      j.tile = 0;
      j.bandTop += j.bandRows;
    }
  }
  const bool modelDone = bandDone && j.bandTop >= j.target->height();
  // A frame in bands resolves in a step of its own; one of a single band closes with it.
  if (modelDone && j.rows == 0) {
    glDisable(GL_SCISSOR_TEST);
    completeFrame(j, stepped);
    return true;
  }
  // Leaves the state the next step starts from, and waits for the driver to have drawn this
  // step: its time is what the caller sizes the next step by, and what the interface draws
  // next (its swap waits for every queued command) no longer waits behind it.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_POLYGON_OFFSET_LINE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glFinish();
  j.resumed = true;
  if (modelDone) j.closing = true;
  return false;
}

void SceneRenderer::completeFrame(FrameJob& j, bool stepped) {
  closeFrame(j);
  stats_ = j.stats;
  step_.closed = true;
  job_.reset();
  // A frame drawn in steps is timed by its caller: the last step too ends once drawn.
  if (stepped) glFinish();
}

namespace {

// The band's open tile: the scissor, and whether it is less than the whole target.
bool scissorTile(int x, int y, int width, int height, const FrameTarget& target) {
  if (width >= target.width() && height >= target.height()) {
    glDisable(GL_SCISSOR_TEST);
    return false;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  return true;
}

}  // namespace

bool SceneRenderer::scissorOpenTile(const FrameJob& j) {
  const int width = j.target->width();
  const int left = width * j.tile / j.bandColumns;
  const int right = width * (j.tile + 1) / j.bandColumns;
  return scissorTile(left, j.bandTop, right - left, j.bandRows, *j.target);
}

void SceneRenderer::openBand(FrameJob& j) {
  Parts& p = *parts_;
  const int height = j.target->height();
  if (j.tile == 0) {
    // Transmissive surfaces read a copy of the whole opaque scene: such a frame is one band.
    const bool banded = j.rows > 0 && !j.anyTransmissive;
    const int rows = banded ? j.rows : height;
    j.bandRows = std::clamp(rows, 1, std::max(height - j.bandTop, 1));
    j.bandColumns = banded ? std::clamp(j.columns, 1, std::max(j.target->width(), 1)) : 1;
  }
  j.bandOpen = true;
  ++j.band;
  j.stage = FrameJob::Stage::Solid;
  j.item = 0;
  j.itemDone = 0;
  j.gridDrawn = !j.grid.visible;
  j.done = 0;
  j.countStats = j.band == 1;
  const bool scissored = scissorOpenTile(j);
  // The scene is drawn over nothing; the image stage puts it over the clear colour.
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (environment_ && j.settings.skybox && j.settings.clearColor.a >= 1) {
    // World directions into the environment's: the environment turned by the rotation.
    const glm::mat3 environmentTurn = glm::mat3(
        glm::rotate(glm::mat4(1.0f), -j.settings.environmentRotation, glm::vec3(0, 1, 0)));
    p.sky.draw(*environment_, j.viewProjection, environmentTurn);
    if (j.countStats) ++j.stats.drawCalls;
    frameState();
    if (scissored) glEnable(GL_SCISSOR_TEST);
    p.mesh.resume();
  }
}

void SceneRenderer::openFrame(FrameJob& j) {
  Parts& p = *parts_;
  prepareEnvironment();
  j.target->bindForDrawing();
  frameState();
  j.viewProjection = j.view.projection * j.view.view;

  p.drawList.clear();
  p.world.clear();
  p.frameHidden = p.hidden;
  if (model_) {
    const std::vector<int> byFile = model_->hiddenByFile();
    if (!byFile.empty()) {
      p.frameHidden.clear();
      std::set_union(p.hidden.begin(), p.hidden.end(), byFile.begin(), byFile.end(),
                     std::back_inserter(p.frameHidden));
    }
    computeWorldMatrices(*model_, p.world);
    p.drawList.build(*model_, p.world, p.resources, p.looks, j.view.cameraPosition, nullptr,
                     &p.frameHidden);
  }
  p.drawList.uploadInstances();
  // World directions into the environment's: the environment turned by the rotation.
  const glm::mat3 environmentTurn =
      glm::mat3(glm::rotate(glm::mat4(1.0f), -j.settings.environmentRotation, glm::vec3(0, 1, 0)));
  MeshEnvironment environment;
  if (environment_)
    environment = {environment_, parts_->environments->brdfTable(), environmentTurn,
                   j.lighting.hemi.intensity};
  p.mesh.begin(j.viewProjection, j.view.cameraPosition, j.lighting, environment,
               lightCeiling(j.settings.post));

  // Transmissive surfaces see what was drawn before them: the opaque rest of the scene first,
  // then a copy of it as their backdrop, then they.
  for (const DrawItem& item : p.drawList.solid()) {
    const bool transmissive =
        model_ && (MaterialBinder::features(p.looks.lookOf(*model_, item.node, item.material)) &
                   kFeatureTransmission);
    j.transmissive.push_back(transmissive);
    j.anyTransmissive |= transmissive;
  }
  for (const DrawItem& item : p.drawList.blended())
    j.anyTransmissive |=
        model_ && (MaterialBinder::features(p.looks.lookOf(*model_, item.node, item.material)) &
                   kFeatureTransmission);
  j.gridDrawn = !j.grid.visible;
  if (model_) {
    for (const auto* items : {&p.drawList.solid(), &p.drawList.blended()})
      for (const DrawItem& item : *items)
        j.work += itemWork(*p.resources.geometry(item.geometry), item);
    if (j.settings.wireframeOverlay) j.work *= 2;
  }
}

void SceneRenderer::resumeFrame(const FrameJob& j) {
  j.target->bindForDrawing();
  frameState();
  if (j.stage == FrameJob::Stage::Blended) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
  }
  if (j.stage == FrameJob::Stage::Wire) {
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1, -1);
  }
  if (j.bandOpen) scissorOpenTile(j);
  parts_->mesh.resumeFrame();
}

bool SceneRenderer::drawShare(FrameJob& j) {
  using Stage = FrameJob::Stage;
  Parts& p = *parts_;
  // Without a model there are no items to draw with it.
  std::optional<MeshFrame> frame;
  if (model_) frame.emplace(MeshFrame{*model_, p.world, p.resources, p.looks});
  std::uint64_t left = j.budget;
  const std::size_t solidCount = p.drawList.solid().size();
  const float gridDepth = glm::length(j.view.cameraPosition);
  auto drawGrid = [&] {
    p.grid.draw(j.viewProjection, j.grid);
    if (j.countStats) ++j.stats.drawCalls;
    p.mesh.resume();
    j.gridDrawn = true;
  };
  // Draws the next part of `item` that fits what is left of the budget; true when the item is
  // done.
  auto drawPart = [&](const DrawItem& item, bool wire) {
    const GpuGeometry& g = *p.resources.geometry(item.geometry);
    const auto instances = static_cast<GLsizei>(item.worlds.size());
    const GLsizei unit = primitiveSize(g.mode);
    // One instance of a geometry that can be cut is drawn a range of primitives at a time;
    // anything else whole instances at a time.
    const bool byVertex = instances == 1 && unit > 0 && j.budget > 0;
    DrawRange range;
    GLsizei end = instances;
    const bool firstPart = j.itemDone == 0;
    if (instances == 0) return true;
    if (byVertex) {
      end = g.count;
      range.instances = 1;
      range.first = j.itemDone;
      const auto fit = static_cast<GLsizei>(std::min<std::uint64_t>(left, g.count) / unit * unit);
      range.count = std::min(end - j.itemDone, std::max(fit, unit));
      j.itemDone += range.count;
    } else {
      range.instance = j.itemDone;
      range.instances = instances - j.itemDone;
      if (j.budget > 0 && g.count > 0)
        range.instances = std::clamp(static_cast<GLsizei>(std::min<std::uint64_t>(
                                         left / static_cast<std::uint64_t>(g.count), instances)),
                                     GLsizei{1}, range.instances);
      j.itemDone += range.instances;
    }
    const std::uint64_t cost = byVertex ? static_cast<std::uint64_t>(range.count)
                                        : static_cast<std::uint64_t>(std::max(g.count, 0)) *
                                              static_cast<std::uint64_t>(range.instances);
    if (wire)
      p.mesh.drawWire(*frame, p.drawList, item, glm::vec3(0.75f, 0.78f, 1.0f), range);
    else
      p.mesh.draw(*frame, p.drawList, item, range);
    if (j.countStats) {
      ++j.stats.drawCalls;
      if (!wire && firstPart) j.stats.instances += item.worlds.size();
    }
    j.done += cost;
    left = cost >= left ? 0 : left - cost;
    if (j.itemDone < end) return false;
    j.itemDone = 0;
    return true;
  };
  // Whether the budget is spent (never without a limit).
  auto spent = [&] { return j.budget > 0 && left == 0; };

  while (j.stage != Stage::Done) {
    if (spent()) return false;
    switch (j.stage) {
      case Stage::Solid:
      case Stage::Transmissive: {
        const bool second = j.stage == Stage::Transmissive;
        if (j.item >= solidCount) {
          j.item = 0;
          if (!second && j.anyTransmissive) {
            j.stage = Stage::Transmissive;
            if (p.backdrop.capture())
              p.mesh.setTransmissionBackdrop(p.backdrop.texture(), p.backdrop.maxLod());
          } else {
            // The grid is blended too, sorted with the model's blended parts (it is centred on
            // the origin).
            j.stage = Stage::Blended;
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
          }
          break;
        }
        if (j.transmissive[j.item] != second || drawPart(p.drawList.solid()[j.item], false))
          ++j.item;
        break;
      }
      case Stage::Blended: {
        const auto& blended = p.drawList.blended();
        if (j.item >= blended.size()) {
          if (!j.gridDrawn) drawGrid();
          glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
          glDepthMask(GL_TRUE);
          glDisable(GL_BLEND);
          j.item = 0;
          j.stage = Stage::Wire;
          if (j.settings.wireframeOverlay && frame) {
            // Pulled toward the camera so the edges win the depth test against their own faces.
            glEnable(GL_POLYGON_OFFSET_LINE);
            glPolygonOffset(-1, -1);
          }
          break;
        }
        const DrawItem& item = blended[j.item];
        if (!j.gridDrawn && j.itemDone == 0 && item.depth < gridDepth) drawGrid();
        if (drawPart(item, false)) ++j.item;
        break;
      }
      case Stage::Wire: {
        const std::size_t count = solidCount + p.drawList.blended().size();
        if (!j.settings.wireframeOverlay || !frame || j.item >= count) {
          if (j.settings.wireframeOverlay && frame) {
            glDisable(GL_POLYGON_OFFSET_LINE);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
          }
          j.stage = Stage::Done;
          break;
        }
        const DrawItem& item = j.item < solidCount ? p.drawList.solid()[j.item]
                                                   : p.drawList.blended()[j.item - solidCount];
        if (drawPart(item, true)) ++j.item;
        break;
      }
      case Stage::Done:
        break;
    }
  }
  return true;
}

void SceneRenderer::closeFrame(FrameJob& j) {
  Parts& p = *parts_;
  FrameTarget& target = *j.target;
  const FrameSettings& settings = j.settings;
  const glm::mat4& viewProjection = j.viewProjection;
  std::optional<MeshFrame> frame;
  if (model_) frame.emplace(MeshFrame{*model_, p.world, p.resources, p.looks});
  // What is hidden shows nothing of itself: no box, normals, skeleton or pivot either.
  if ((settings.bounds && model_) || settings.axes || (settings.normals && model_)) {
    p.flat.begin(viewProjection);
    if (settings.normals && model_)
      j.stats.drawCalls += p.normals.draw(p.flat, *model_, p.world, settings.normalLength,
                                          settings.normalColor, p.frameHidden);
    if (settings.bounds && model_)
      j.stats.drawCalls += p.bounds.draw(p.flat, *model_, p.world, p.frameHidden);
    if (settings.axes) {
      p.axes.draw(p.flat);
      ++j.stats.drawCalls;
    }
  }
  if (!p.skeletons.empty() && frame)
    j.stats.drawCalls += p.skeletons.draw(p.mesh, *frame, p.frameHidden);
  if (settings.pivots && model_) {
    p.flat.begin(viewProjection);
    j.stats.drawCalls += p.pivots.draw(p.flat, *model_, p.world, p.frameHidden);
  }
  if (frame && (!p.outlined.empty() || !p.tinted.empty())) {
    p.outlinedList.build(*model_, p.world, p.resources, p.looks, j.view.cameraPosition, &p.outlined,
                         &p.frameHidden);
    p.tintedList.build(*model_, p.world, p.resources, p.looks, j.view.cameraPosition, &p.tinted,
                       &p.frameHidden);
    // Two pixels of line at a display scale of 1; a larger frame draws a wider one.
    const float line = std::max(2.0f, static_cast<float>(target.height()) / 400.0f);
    j.stats.drawCalls += p.outline.draw(p.mesh, *frame, p.outlinedList, p.tintedList,
                                        p.highlightColor, target.width(), target.height(), line);
  }
  glBindVertexArray(0);
  PostSettings post = settings.post;
  post.background = settings.clearColor;
  target.resolve(&p.post, &post);
}

}  // namespace ombrix::engine::gl
