/*
 * Builds the cube maps for image-based lighting by drawing them with one shader program whose step
 * uniform selects the pass. A request looks in kept_ first; on a miss, allocate makes the cubes
 * and fill draws the source, its mipmaps, the irradiance and then the specular levels. Procedural
 * environments and the BRDF table try the disk cache before drawing, while pictures are kept in
 * memory only. The drawing changes GL state and leaves framebuffer, program and vertex array
 * unbound.
 */
#include "engine/gl/EnvironmentMaps.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/gl/EnvironmentCache.h"
#include "engine/gl/Shaders.h"

namespace ombrix::engine::gl {
namespace {

// These values go to the shader as plain integers in u_step, so they have to match the numbers the
// fragment shader tests for.
enum Step { kProcedural = 0, kPicture = 1, kIrradiance = 2, kSpecular = 3, kBrdf = 4 };

// Allocates storage without content and leaves the cube bound on the active unit. A mipmapped cube
// gets the full chain down to one texel: size 256 makes nine levels.
GlTexture makeCube(int size, bool mipmapped) {
  GlTexture t = GlTexture::create();
  glBindTexture(GL_TEXTURE_CUBE_MAP, t.id());
  int levels = 1;
  if (mipmapped)
    for (int s = size; s > 1; s /= 2) ++levels;
  for (int level = 0, s = size; level < levels; ++level, s = std::max(1, s / 2))
    for (GLenum face = 0; face < 6; ++face)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA16F, s, s, 0, GL_RGBA,
                   GL_HALF_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER,
                  mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
  return t;
}

// GL state the steps draw with; put back by the renderer's next frame.
void prepareState() {
  // A scissor box, culling or blending left on by earlier drawing could cut into or mix with the
  // triangle that covers the target.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Seamless filtering across cube edges: the blurred levels would show the faces' seams.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

// The cache's key for `name`: the driver (added by the cache), the program that draws the maps
// and their sizes.
std::uint64_t cacheKey(std::string_view name) {
  // Named variables, because the views in parts point into these strings and must stay valid until
  // the key is computed.
  const std::string vertex = shaders::presentVertex(), fragment = shaders::environmentFragment();
  // The spaces keep 12 and 8 from reading the same as 1 and 28.
  const std::string sizes = std::to_string(EnvironmentMaps::kSourceSize) + " " +
                            std::to_string(EnvironmentMaps::kIrradianceSize) + " " +
                            std::to_string(EnvironmentMaps::kSpecularSize) + " " +
                            std::to_string(EnvironmentMaps::kSpecularLevels) + " " +
                            std::to_string(EnvironmentMaps::kBrdfSize);
  const std::string_view parts[] = {vertex, fragment, sizes};
  return EnvironmentCache::key(name, parts);
}

// Every level the lighting reads, each cube's six faces.
std::vector<CachedLevel> cachedLevels(const EnvironmentLight& light) {
  // The order here is the layout of the file, but it is not part of the key. If it changes, the
  // cache's magic has to change too, or older files would load into the wrong levels.
  std::vector<CachedLevel> levels;
  auto cube = [&](GLuint texture, int size, int count) {
    for (int level = 0; level < count; ++level, size = std::max(1, size / 2))
      for (GLenum face = 0; face < 6; ++face)
        levels.push_back({GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, level, size, 4});
  };
  // Counts the same halvings as makeCube, so the list covers the source's whole mipmap chain.
  int sourceLevels = 1;
  for (int s = EnvironmentMaps::kSourceSize; s > 1; s /= 2) ++sourceLevels;
  cube(light.source.id(), EnvironmentMaps::kSourceSize, sourceLevels);
  cube(light.irradiance.id(), EnvironmentMaps::kIrradianceSize, 1);
  cube(light.specular.id(), EnvironmentMaps::kSpecularSize, light.specularLevels);
  return levels;
}

}  // namespace

Result<std::unique_ptr<EnvironmentMaps>> EnvironmentMaps::create() {
  auto program =
      ShaderProgram::build("environment", shaders::presentVertex(), shaders::environmentFragment());
  if (!program) return Error{program.error()};
  std::unique_ptr<EnvironmentMaps> maps(new EnvironmentMaps());
  maps->program_ = std::move(*program);
  const ShaderProgram& p = maps->program_;
  // The braces fill u_ in the order of its fields, so the names have to stay in that order.
  maps->u_ = {p.location("u_step"), p.location("u_face"), p.location("u_sky"),
              p.location("u_sourceSize"), p.location("u_roughness")};
  // The same units that fill binds the picture and the source cube to.
  p.bindSampler("u_picture", 0);
  p.bindSampler("u_source", 1);
  maps->vao_ = GlVertexArray::create();
  maps->framebuffer_ = GlFramebuffer::create();

  // The BRDF table is the same for every environment.
  maps->brdf_ = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, maps->brdf_.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, kBrdfSize, kBrdfSize, 0, GL_RG, GL_HALF_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const std::uint64_t brdfKey = cacheKey("brdf");
  const CachedLevel brdfLevel[] = {{GL_TEXTURE_2D, maps->brdf_.id(), 0, kBrdfSize, 2}};
  const bool kept = EnvironmentCache::load(brdfKey, brdfLevel);
  // load leaves the table bound, and this unbinds it whether or not the file was usable.
  glBindTexture(GL_TEXTURE_2D, 0);
  if (kept) return maps;
  prepareState();
  p.use();
  // A core profile refuses to draw without a vertex array, even though this one has no buffers
  // attached.
  glBindVertexArray(maps->vao_.id());
  glBindFramebuffer(GL_FRAMEBUFFER, maps->framebuffer_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, maps->brdf_.id(), 0);
  glViewport(0, 0, kBrdfSize, kBrdfSize);
  setUniform(maps->u_.step, static_cast<int>(kBrdf));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  EnvironmentCache::store(brdfKey, brdfLevel);
  glBindTexture(GL_TEXTURE_2D, 0);
  return maps;
}

// Expects the program in use, the framebuffer bound and u_step set. The size has to be that of the
// given level, since it sets the viewport; the last face stays attached afterwards.
void EnvironmentMaps::drawFaces(GLuint cube, int size, int level) {
  glViewport(0, 0, size, size);
  for (int face = 0; face < 6; ++face) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), cube, level);
    setUniform(u_.face, face);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
}

std::unique_ptr<EnvironmentLight> EnvironmentMaps::allocate() {
  auto light = std::make_unique<EnvironmentLight>();
  light->source = makeCube(kSourceSize, true);
  light->irradiance = makeCube(kIrradianceSize, false);
  light->specular = makeCube(kSpecularSize, true);
  light->specularLevels = kSpecularLevels;
  glBindTexture(GL_TEXTURE_CUBE_MAP, light->specular.id());
  // makeCube allocated the chain down to one texel, but fill draws only kSpecularLevels of it. The
  // limit keeps sampling away from the undrawn levels, and the count must not exceed the chain's
  // length.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, kSpecularLevels - 1);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return light;
}

// The step is kProcedural or kPicture and decides how the source cube is drawn; the remaining
// passes are the same for both. A procedural sky passes 0 as the picture, which leaves unit 0
// without a texture.
void EnvironmentMaps::fill(EnvironmentLight& target, int step, GLuint picture, int sky) {
  EnvironmentLight* light = &target;
  prepareState();
  program_.use();
  glBindVertexArray(vao_.id());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  setUniform(u_.step, step);
  setUniform(u_.sky, sky);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture);
  drawFaces(light->source.id(), kSourceSize, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_CUBE_MAP, light->source.id());
  // Has to come after all six faces are drawn and before the filtering passes, which read the
  // source cube from unit 1. drawFaces attaches another cube before its first draw, so the source
  // is not read while being drawn to.
  glGenerateMipmap(GL_TEXTURE_CUBE_MAP);

  setUniform(u_.sourceSize, static_cast<float>(kSourceSize));
  setUniform(u_.step, static_cast<int>(kIrradiance));
  drawFaces(light->irradiance.id(), kIrradianceSize, 0);
  setUniform(u_.step, static_cast<int>(kSpecular));
  for (int level = 0, size = kSpecularSize; level < kSpecularLevels; ++level, size /= 2) {
    // Spreads roughness evenly from 0 at the first level to 1 at the last: five levels would get
    // 0, 0.25, 0.5, 0.75 and 1. This needs at least two levels.
    setUniform(u_.roughness, static_cast<float>(level) / (kSpecularLevels - 1));
    drawFaces(light->specular.id(), size, level);
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
}

const EnvironmentLight& EnvironmentMaps::procedural(ProceduralEnvironment sky) {
  // The prefix separates these entries from those of picture(), which share kept_ under keys
  // chosen by the caller.
  const std::string key = "procedural:" + std::to_string(static_cast<int>(sky));
  if (const EnvironmentLight* kept = find(key)) return *kept;
  // Drawing and filtering the cubes is most of a software rasteriser's start; a file from an
  // earlier run holds the same texels.
  const std::uint64_t fileKey = cacheKey(key);
  // Allocated before the cache is tried, because load writes into existing storage. If it fails
  // halfway, fill draws over every level in the list, so partly loaded texels do not survive.
  auto light = allocate();
  const std::vector<CachedLevel> levels = cachedLevels(*light);
  if (EnvironmentCache::load(fileKey, levels)) {
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  } else {
    fill(*light, kProcedural, 0, static_cast<int>(sky));
    EnvironmentCache::store(fileKey, cachedLevels(*light));
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  // The light is held through a unique_ptr, so the returned reference stays good when later
  // entries are added to kept_.
  return *kept_.emplace(key, std::move(light)).first->second;
}

Result<const EnvironmentLight*> EnvironmentMaps::picture(const std::string& key,
                                                         const EnvironmentPicture& picture) {
  // The key alone decides: a second call with the same key returns the first light, even if the
  // picture differs.
  if (const EnvironmentLight* kept = find(key)) return kept;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (picture.width < 1 || picture.height < 1 || picture.width > maxSize ||
      picture.height > maxSize)
    return Error{"the environment picture's size " + std::to_string(picture.width) + "x" +
                 std::to_string(picture.height) + " is beyond what the GPU takes"};
  // Guards the upload, which reads width x height x 3 floats from the pointer: 1024 x 512 needs
  // 1,572,864. Widening the first factor makes the whole product a size_t.
  if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
    return Error{"the environment picture's pixels do not match its size"};
  // Needed only while the cubes are drawn; it is released on return and the light keeps just its
  // cubes.
  GlTexture texture = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, texture.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, picture.width, picture.height, 0, GL_RGB, GL_FLOAT,
               picture.rgb.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Horizontal lookups wrap, so the left and right edges blend into each other, while the top and
  // bottom rows do not.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  auto light = allocate();
  fill(*light, kPicture, texture.id(), 0);
  return kept_.emplace(key, std::move(light)).first->second.get();
}

const EnvironmentLight* EnvironmentMaps::find(const std::string& key) const {
  const auto it = kept_.find(key);
  return it == kept_.end() ? nullptr : it->second.get();
}

}  // namespace ombrix::engine::gl
