/*
 * Puts the context together around the caller's resource table, kept by pointer, so the table must
 * outlive it.
 */
#include "host/AppContext.h"

namespace ombrix::host {

Result<AppContext> buildAppContext(const resources::ResourceTable& table) {
  AppContext context{kIdentity, kWindowTable, &table, buildUpdateConfig()};
  if (auto update = validateUpdateConfig(context.update); !update)
    return Result<AppContext>::failure(update.error());
  return context;
}

}  // namespace ombrix::host
