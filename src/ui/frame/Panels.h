// The shells of the side regions: the right panel (header "Settings", the Tools, View, Env and
// Stats tabs, a scrolling content area) and the left inspector's header and tab strip. The
// tabs' contents arrive with their own panels; until then each says what it will hold.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit/Panel.h"

namespace ombrix::ui::frame {

// What the panels' tabs hold, each drawn into the current tab's content area. A tab without
// content says what it will hold.
struct PanelContents {
  // The right panel's tabs.
  std::function<void()> tools, view, env, stats;
  // The inspector's tabs.
  std::function<void()> tree, properties, modelStats, materials;
  // The inspector header's action controls, and what pressing the one at an index does.
  std::function<std::vector<kit::HeaderAction>()> inspectorActions;
  std::function<void(int)> onInspectorAction;
};

class RightPanel {
 public:
  // `onClose`: the header's close button. The panel starts on "tools" each time it is made.
  explicit RightPanel(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
  // Draws into the current window's whole content region.
  void draw(bool modelLoaded, const PanelContents& contents);
  const std::string& activeTab() const { return active_; }

 private:
  std::function<void()> onClose_;
  std::string active_ = "tools";
};

// `activeTab` is the stored `inspectorTab`; `onTab` and `onClose` report the user's choices.
void inspectorPanel(std::string_view activeTab, const std::function<void(std::string)>& onTab,
                    const std::function<void()>& onClose, const PanelContents& contents);

}  // namespace ombrix::ui::frame
