#include "host/AppContext.h"

#include <string>

#include "resources/Resolver.h"

namespace ombrix::host {

Result<AppContext> buildAppContext(const resources::ResourceTable& table) {
  AppContext context{kIdentity, kWindowTable, &table, buildUpdateConfig()};
  for (const auto& row : context.windows) {
    // Each window's page must answer for itself, not through the index fallback.
    std::string key = "/";
    key += row.url;
    auto page = resources::resolve(table, row.url);
    if (!page || page->key != key)
      return Result<AppContext>::failure("the page of window \"" + std::string(row.label) + "\" (" +
                                         std::string(row.url) + ") is not embedded");
  }
  if (auto update = validateUpdateConfig(context.update); !update)
    return Result<AppContext>::failure(update.error());
  return context;
}

}  // namespace ombrix::host
