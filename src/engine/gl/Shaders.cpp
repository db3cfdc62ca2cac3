/*
 * Finds a shader's text in the embedded resource table and decompresses it, returning an empty
 * string as soon as either step fails.
 */
#include "engine/gl/Shaders.h"

#include "resources/Resolver.h"
#include "resources/ResourceTable.h"

namespace ombrix::engine::gl::shaders {

std::string source(std::string_view name) {
  const resources::ResourceEntry* entry = resources::embeddedResources().find(name);
  if (!entry) return {};
  auto bytes = resources::decompress(entry->bytes());
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace ombrix::engine::gl::shaders
