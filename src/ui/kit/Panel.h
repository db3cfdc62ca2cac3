// The pieces panels are built from: the header line, the tab strip with its content area, the
// empty state, section captions, group boxes and the gradient divider.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ombrix::ui::kit {

struct HeaderAction {
  std::string_view icon;     // Lucide name
  std::string_view tooltip;  // shown under the pointer; empty for none
  bool active = false;
};
struct HeaderResult {
  bool close = false;
  int action = -1;  // index of the action control pressed
};
// A panel's header row. `closable` adds the close button; its press is reported, not handled.
// `topRadius` (logical pixels) rounds its fill's top corners, for a header that tops a card.
HeaderResult panelHeader(std::string_view title, std::string_view icon = {},
                         std::span<const HeaderAction> actions = {}, bool closable = false,
                         float topRadius = 0);

struct Tab {
  std::string_view id;
  std::string_view icon;
  std::string_view label;
};
// The row of tabs. Returns the id of the tab the user made active (pointer, Space or Enter,
// keyboard focus, arrow keys), or nothing.
std::optional<std::string_view> tabStrip(std::string_view stripId, std::span<const Tab> tabs,
                                         std::string_view active);
// The active tab's content: the remaining height, scrolling vertically. What is drawn inside
// is the only content that exists: a tab's content that was not drawn for a frame starts anew,
// local state and scroll position included. Always pair with endTabContent().
void beginTabContent(std::string_view stripId, std::string_view active);
void endTabContent();

// What a panel shows when it has nothing to show; `detail` is an optional second line.
void emptyState(std::string_view icon, std::string_view message, std::string_view detail = {});

enum class CaptionForm {
  Group,   // 8 px above the group it names
  Padded,  // the view and environment panels' form: 4 px horizontal padding, no margin
};
void sectionTitle(std::string_view text, CaptionForm form = CaptionForm::Group);

// A box around related controls (12 px padding, children 12 px apart). Pair with
// endGroupBox().
void beginGroupBox(std::string_view id);
void endGroupBox();

// A 1 px line fading from transparent at both ends to the border colour in the middle.
void gradientDivider();

// A vertical gap of `logical` pixels.
void gap(float logical);

}  // namespace ombrix::ui::kit
