// Sections that open and close: the properties panel's CollapsibleSection and the statistics
// panel's StatSection. The open state is the section's own: it starts from `defaultOpen`
// whenever the section is created (first drawn, or drawn again after a frame without it).
#pragma once

#include <string_view>

namespace ombrix::ui::kit {

// Returns whether the body is open; draw the body only then. Always pair with endSection().
bool beginCollapsibleSection(std::string_view title, std::string_view icon = {},
                             bool defaultOpen = true);
bool beginStatSection(std::string_view title, bool defaultOpen = true);
void endSection();

}  // namespace ombrix::ui::kit
