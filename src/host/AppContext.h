// The application context: identity, window table, embedded resources and the update service's
// configuration, assembled and checked once at start.
#pragma once

#include <span>

#include "host/UpdateConfig.h"
#include "host/WindowTable.h"
#include "platform/Result.h"
#include "resources/ResourceTable.h"

namespace ombrix::host {

struct AppContext {
  AppIdentity identity;
  std::span<const WindowRow> windows;
  const resources::ResourceTable* resources = nullptr;
  UpdateConfig update;
};

// Fails when the update configuration of the build is malformed.
Result<AppContext> buildAppContext(const resources::ResourceTable& table);

}  // namespace ombrix::host
