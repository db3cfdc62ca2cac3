/*
 * Fetches the bytes through the resolver and sorts each failure into one of two outcomes: an
 * exception that stops the load, or nullopt with a message.
 */
#include "engine/internal/ExternalFile.h"

#include "engine/internal/GltfError.h"
#include "platform/Log.h"

namespace ombrix::engine::internal {

std::optional<std::vector<std::uint8_t>> readExternalFile(ResourceResolver* resolver,
                                                          std::string_view uri,
                                                          const std::string& what, bool required,
                                                          std::string* whyNot) {
  // A caller that passes whyNot receives the message itself, and nothing is logged here.
  const auto fail = [whyNot](std::string message) {
    if (whyNot)
      *whyNot = std::move(message);
    else
      log::warning(message);
  };
  if (!resolver) {
    fail(what + " refers to an external file, which is not loaded: " + std::string(uri));
    return std::nullopt;
  }
  Resource r = resolver->read(uri);
  switch (r.status) {
    case Resource::Status::Read:
      return std::move(r.bytes);
    case Resource::Status::Missing:
    case Resource::Status::TooLarge:
      // Without `required`, both cases leave the switch and are reported through fail.
      if (required) throw GltfError(what + ": " + r.message);
      break;
    // A refusal does not throw, even for a required file.
    case Resource::Status::Refused:
      break;
  }
  fail(what + ": " + r.message);
  return std::nullopt;
}

}  // namespace ombrix::engine::internal
