/*
 * Draws meshes with one program per set of material layers, kept in programs_ under its feature
 * bits, the plain program at 0. begin() stores the frame's camera and lights and raises stamp_;
 * use() uploads them to a program the first time it is used under that stamp. A draw binds the
 * vertex array and instances, picks a program through entryFor(), then binds look and deformation,
 * sets the winding and submits. begin() therefore comes first in a frame, and beginSkeletonLayer()
 * changes the lighting until the next begin().
 */
#include "engine/gl/MeshPass.h"

#include <algorithm>
#include <cmath>

#include "engine/gl/MaterialBinder.h"
#include "engine/gl/MaterialFeatures.h"
#include "engine/gl/Shaders.h"
#include "engine/gl/SheenAlbedo.h"
#include "engine/gl/TextureUnit.h"
#include "platform/Log.h"

namespace ombrix::engine::gl {
namespace {

using namespace shaders;

// Per instance: the model matrix.
constexpr GLsizei kInstanceStride = 16 * sizeof(float);
constexpr float kPi = 3.14159265358979f;

}  // namespace

Result<MeshPass> MeshPass::create(std::optional<TextureBudget> budget) {
  auto program = MeshProgram::build();
  if (!program) return Error{program.error()};
  return MeshPass(std::move(*program), budget ? *budget : TextureBudget::ofDriver());
}

// current_ points into programs_. A std::map keeps its elements in place, so the pointer holds
// while programs are added and when create() moves the pass out. The entry's stamp 0 differs from
// the initial stamp_ of 1, so its uniforms count as not yet applied.
MeshPass::MeshPass(MeshProgram program, TextureBudget budget) : budget_(budget) {
  current_ = &programs_.emplace(0u, Entry{std::move(program)}).first->second;
}

// Tries the set as asked, then the set cut to the budget, then a build. Both the cut and a failed
// build are remembered, so later draws repeat neither. A successful build leaves no program in
// use, so the caller goes through use() next.
MeshPass::Entry& MeshPass::entryFor(unsigned asked) {
  if (auto it = programs_.find(asked); it != programs_.end()) return it->second;
  auto fit = fitted_.find(asked);
  // Example: sheen with its colour map is asked for as 4 + 8192 = 8196. If the map has to go,
  // fitted_ maps 8196 to 4, and the material shares the program of sheen without maps.
  if (fit == fitted_.end()) {
    std::string dropped;
    fit = fitted_.emplace(asked, fitTextureBudget(asked, budget_, &dropped)).first;
    if (!dropped.empty() && !warnedBudget_) {
      log::warning("A material needs more texture units than the driver's " +
                   std::to_string(budget_.fragment) + "; drawn without its " + dropped);
      warnedBudget_ = true;
    }
  }
  const unsigned features = fit->second;
  if (auto it = programs_.find(features); it != programs_.end()) return it->second;
  Entry& plain = programs_.at(0u);
  if (failed_.count(features)) return plain;
  auto built = MeshProgram::build(features);
  if (!built) {
    log::error("Material layers drawn plain: " + built.error());
    failed_[features] = true;
    return plain;
  }
  if ((features & kFeatureSheen) && !sheenAlbedo_) {
    const std::vector<float> table = sheenAlbedoTable(kSheenAlbedoSize);
    sheenAlbedo_ = GlTexture::create();
    // Any unit: each draw binds its own textures again.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sheenAlbedo_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, kSheenAlbedoSize, kSheenAlbedoSize, 0, GL_RED, GL_FLOAT,
                 table.data());
    // Only level 0 exists, while OpenGL's default minifying filter expects mipmaps and would leave
    // the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return programs_.emplace(features, Entry{std::move(*built)}).first->second;
}

// Uniform values live in each program object, so a program needs the frame's only once per stamp.
// Example: begin() raises stamp_ from 1 to 2; a program with appliedStamp 1 gets them at its next
// use, and the use after that finds 2 on both sides and skips the upload.
MeshProgram& MeshPass::use(Entry& e) {
  e.program.use();
  if (e.appliedStamp != stamp_) {
    applyFrame(e.program);
    e.appliedStamp = stamp_;
  }
  current_ = &e;
  return e.program;
}

// Only the plain program gets the uniforms here; layered ones wait for their first draw. The
// backdrop texture is forgotten, but its highest level carries over until
// setTransmissionBackdrop() gives a new one.
void MeshPass::begin(const glm::mat4& viewProjection, const glm::vec3& cameraPosition,
                     const SceneLighting& lighting, const MeshEnvironment& environment,
                     float lightCeiling) {
  frameState_ = FrameState{viewProjection,
                           cameraPosition,
                           lighting,
                           environment,
                           lightCeiling,
                           false,
                           frameState_.backdropMaxLod};
  backdrop_ = 0;
  ++stamp_;
  // A projective map's Jacobian has the sign of its matrix's determinant wherever w > 0.
  frameHandedness_ = glm::determinant(viewProjection) < 0 ? -1.0f : 1.0f;
  bindFrameTextures();
  // Comes last, as use() uploads frameState_ and frameHandedness_ straight away.
  use(programs_.at(0u));
}

void MeshPass::applyFrame(const MeshProgram& program) const {
  const MeshUniforms& u = program.u;
  const FrameState& f = frameState_;
  setUniform(u.viewProjection, f.viewProjection);
  setUniform(u.cameraPosition, f.cameraPosition);
  setUniform(u.frameHandedness, frameHandedness_);
  setUniform(u.lightCeiling, f.lightCeiling);
  setUniform(u.backdropMaxLod, f.backdropMaxLod);
  // Fixed light: sky 0.7, ground half of that at 0.35, nothing else. Returning early keeps the
  // frame's own lighting from overwriting it.
  if (f.skeletonLayer) {
    setUniform(u.hemiDirection, glm::vec3(0, 1, 0));
    setUniform(u.hemiSky, glm::vec3(0.7f));
    setUniform(u.hemiGround, glm::vec3(0.5f * 0.7f));
    setUniform(u.hemiSpecular, glm::vec3(0));
    setUniform(u.lightCount, 0);
    setUniform(u.environmentOn, false);
    return;
  }
  const SceneLighting& lighting = f.lighting;
  setUniform(u.hemiDirection, lighting.hemi.direction);
  setUniform(u.hemiSky, lighting.hemi.diffuse * lighting.hemi.intensity);
  setUniform(u.hemiGround, lighting.hemi.groundColor * lighting.hemi.intensity);
  setUniform(u.hemiSpecular, lighting.hemi.specular * lighting.hemi.intensity);
  if (lighting.punctual.empty())
    setDirectionalLights(u, lighting.directional);
  else
    setPunctualLights(u, lighting.punctual);
  const EnvironmentLight* env = f.environment.light;
  setUniform(u.environmentOn, env != nullptr);
  if (env) {
    setUniform(u.environmentRotation, f.environment.rotation);
    setUniform(u.environmentIntensity, f.environment.intensity);
    setUniform(u.environmentMaxLod, static_cast<float>(env->specularLevels - 1));
  }
}

// These units are the same in every program, so one binding serves the whole frame. Without an
// environment 0 is bound, which unbinds the textures of an earlier frame.
void MeshPass::bindFrameTextures() const {
  const EnvironmentLight* env = frameState_.environment.light;
  // The blurred levels of the cubes read here would show their faces' seams without it.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unitIndex(TextureUnit::EnvironmentIrradiance)));
  glBindTexture(GL_TEXTURE_CUBE_MAP, env ? env->irradiance.id() : 0);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unitIndex(TextureUnit::EnvironmentSpecular)));
  glBindTexture(GL_TEXTURE_CUBE_MAP, env ? env->specular.id() : 0);
  bindTexture(TextureUnit::BrdfTable, env ? frameState_.environment.brdfTable : 0);
}

void MeshPass::bindLayerFrameTextures(const MeshProgram& p) const {
  p.bindTexture(TextureUnit::SheenAlbedo, sheenAlbedo_.id());
  p.bindTexture(TextureUnit::TransmissionBackdrop, backdrop_);
}

// The texture is bound per draw, but its highest level is a frame uniform, so the stamp is raised:
// the current program is updated at once, the others when next used. Only the texture's name is
// kept, so it has to outlive the draws that read it.
void MeshPass::setTransmissionBackdrop(GLuint texture, float maxLod) {
  backdrop_ = texture;
  frameState_.backdropMaxLod = maxLod;
  ++stamp_;
  use(*current_);
}

void MeshPass::resumeFrame() const {
  bindFrameTextures();
  current_->program.use();
}

void MeshPass::setDirectionalLights(const MeshUniforms& u,
                                    const std::vector<DirectionalLight>& lights) {
  const int count = std::min<int>(static_cast<int>(lights.size()), kMaxDirectionalLights);
  setUniform(u.lightCount, count);
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const DirectionalLight& l = lights[at];
    setUniform(u.lightKind[at], 0);
    setUniform(u.lightDirection[at], l.direction);
    setUniform(u.lightColor[at], l.diffuse * l.intensity);
    setUniform(u.lightSpecular[at], l.specular * l.intensity);
  }
}

void MeshPass::setPunctualLights(const MeshUniforms& u, const std::vector<PunctualLight>& lights) {
  const int count = std::min<int>(static_cast<int>(lights.size()), kMaxDirectionalLights);
  setUniform(u.lightCount, count);
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const PunctualLight& l = lights[at];
    setUniform(u.lightKind[at], static_cast<int>(l.kind));
    setUniform(u.lightDirection[at], l.direction);
    setUniform(u.lightPosition[at], l.position);
    setUniform(u.lightRange[at], std::max(l.range, 0.0f));
    // The shader's sum is pi x (n . l) x BRDF x colour, which the preset's lights are tuned to;
    // the file's lights give the physical (n . l) x BRDF x illuminance.
    const glm::vec3 color = l.color / kPi;
    setUniform(u.lightColor[at], color);
    setUniform(u.lightSpecular[at], color);
    // Scale and offset are chosen so that cosine x scale + offset is 0 at the outer edge and 1 at
    // the inner. Example: cones of 0 and 60 degrees have cosines 1 and 0.5, giving scale 2 and
    // offset -1; a cosine of 0.75 then comes to 0.5. The floor of 0.001 avoids dividing by zero
    // when the angles are equal.
    const float inner = std::cos(l.innerCone), outer = std::cos(l.outerCone);
    const float scale = 1.0f / std::max(0.001f, inner - outer);
    setUniform(u.lightCone[at], glm::vec2(scale, -outer * scale));
  }
}

void MeshPass::beginSkeletonLayer() {
  frameState_.skeletonLayer = true;
  ++stamp_;
  use(programs_.at(0u));
}

void MeshPass::bindItem(const GpuGeometry& g, const DrawList& list, const DrawItem& item,
                        const DrawRange& range) {
  glBindVertexArray(g.vao.id());
  // Attributes a geometry lacks read these constants.
  if (!g.hasColors) glVertexAttrib4f(kColor, 1, 1, 1, 1);
  if (!g.hasNormals) glVertexAttrib3f(kNormal, 0, 0, 1);
  if (!g.tangents) glVertexAttrib4f(kTangent, 0, 0, 0, 1);
  if (!g.uv0) glVertexAttrib2f(kUv0, 0, 0);
  if (!g.uv1) glVertexAttrib2f(kUv1, 0, 0);
  // glVertexAttribPointer records the buffer bound at that moment, so this comes before the loop.
  glBindBuffer(GL_ARRAY_BUFFER, list.instanceBuffer());
  // OpenGL 3.3 has no base instance: the instances' attributes start further into the buffer.
  const auto base =
      static_cast<std::uintptr_t>(item.firstInstance + range.instance) * kInstanceStride;
  // A mat4 attribute takes four slots, one per column. Example: firstInstance 3 and range.instance
  // 2 give base 5 x 64 = 320, with columns at 320, 336, 352 and 368.
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kModelMatrix + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
}

// A negative count becomes what follows the start: of 10 instances, starting at 4 leaves 6.
// Explicit counts are passed on as given, so a range has to lie inside the item. With indexed
// geometry `first` counts indices and becomes a byte offset: 100 gives 400.
void MeshPass::submit(const GpuGeometry& g, const DrawItem& item, const DrawRange& range) {
  const GLsizei instances = range.instances >= 0
                                ? range.instances
                                : static_cast<GLsizei>(item.worlds.size()) - range.instance;
  const GLsizei count = range.count >= 0 ? range.count : g.count - range.first;
  if (g.indexed)
    glDrawElementsInstanced(
        g.mode, count, GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(range.first) * sizeof(GLuint)),
        instances);
  else
    glDrawArraysInstanced(g.mode, range.first, count, instances);
}

void MeshPass::draw(const MeshFrame& frame, const DrawList& list, const DrawItem& item,
                    const DrawRange& range) {
  const GpuGeometry& g = *frame.resources.geometry(item.geometry);
  bindItem(g, list, item, range);
  const Look look = frame.looks.lookOf(frame.model, item.node, item.material);
  // Points and lines have no surface for the layers to act on.
  MeshProgram& program = use(entryFor(g.surface ? MaterialBinder::features(look) : 0u));
  MaterialBinder::bind(program, frame.model, frame.resources, look, g);
  // From here on the program's own features decide, not those the look asks for, since the budget
  // or a failed build may have left layers out.
  bindLayerFrameTextures(program);
  // The root carries the viewer's scale to fit.
  if (program.features & kFeatureTransmission)
    setUniform(program.u.worldPerFileUnit,
               frame.world.empty() ? 1.0f : glm::length(glm::vec3(frame.world[0][0])));
  if (look.channel == DiagnosticChannel::Normals && !frame.world.empty())
    setUniform(program.u.normalToGltf, glm::mat3(glm::inverse(glm::mat3(frame.world[0]))));
  deformation_.bind(program.u, frame.model, frame.resources, frame.world, item.node, g);
  setDrawHandedness(item.mirrored);
  submit(g, item, range);
}

// The plain program is enough for a flat colour. Binding the same deformation as draw() keeps the
// lines on the deformed surface.
void MeshPass::drawWire(const MeshFrame& frame, const DrawList& list, const DrawItem& item,
                        const glm::vec3& color, const DrawRange& range) {
  const GpuGeometry& g = *frame.resources.geometry(item.geometry);
  bindItem(g, list, item, range);
  Look look = frame.looks.lookOf(frame.model, item.node, item.material);
  look.channel = DiagnosticChannel::Flat;
  look.flatColor = color;
  look.state.wireframe = true;
  MeshProgram& program = use(programs_.at(0u));
  MaterialBinder::bind(program, frame.model, frame.resources, look, g);
  deformation_.bind(program.u, frame.model, frame.resources, frame.world, item.node, g);
  setDrawHandedness(item.mirrored);
  submit(g, item, range);
}

void MeshPass::drawSkeleton(const MeshFrame& frame, const GpuGeometry& g, int skin,
                            const glm::vec3& color) {
  glBindVertexArray(g.vao.id());
  const glm::mat4 identity(1.0f);
  // No instance buffer is used, so an identity model matrix is given as constant attribute values.
  // They count only while the vertex array leaves these attributes' arrays disabled.
  for (GLuint c = 0; c < 4; ++c) glVertexAttrib4fv(kModelMatrix + c, &identity[c][0]);
  glVertexAttrib4f(kColor, 1, 1, 1, 1);
  MaterialState twoSided;
  twoSided.backFaceCulling = false;
  MeshProgram& program = use(programs_.at(0u));
  MaterialBinder::bind(program, frame.model, frame.resources,
                       AppearanceTable::defaultLook(color, twoSided), g);
  deformation_.bindSkin(program.u, frame.model, frame.resources, frame.world, skin);
  // Skeleton displays are built in the model's glTF space and carried by joints under the root's
  // mirror.
  setDrawHandedness(true);
  glDrawArrays(GL_TRIANGLES, 0, g.count);
}

// Writes to current_'s program, so it has to follow use(). Example: with a frame handedness of -1,
// an unmirrored draw gives 1 x -1 = -1 and counter-clockwise fronts, a mirrored one gives 1 and
// clockwise. The winding is context state, hence set for each draw.
void MeshPass::setDrawHandedness(bool mirrored) {
  const float draw = mirrored ? -1.0f : 1.0f;
  setUniform(current_->program.u.drawHandedness, draw);
  // glTF winds front faces counter-clockwise seen from outside in its right-handed space; on
  // screen they stay counter-clockwise when exactly one of the draw and the frame mirrors (a
  // right-handed camera's projection counts as one mirror).
  glFrontFace(draw * frameHandedness_ < 0 ? GL_CCW : GL_CW);
}

}  // namespace ombrix::engine::gl
