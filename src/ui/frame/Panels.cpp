/*
 * Draws the chrome of the two side panels and hands the area under the tab strip to one of the
 * callbacks in PanelContents. Both go the same way through a frame: header, tab strip, then the
 * chosen tab's content between the begin and end calls, with an empty state where the callback is
 * not set. They differ in who holds the active tab: the right panel keeps it itself, while the
 * inspector gets it from its caller and only reports a choice.
 */
#include "ui/frame/Panels.h"

#include <imgui.h>

#include <array>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::frame {

using namespace ui::kit;

void RightPanel::draw(bool modelLoaded, const PanelContents& contents) {
  // Drawing goes on after the close callback returns, so the callback must not destroy this panel
  // on the spot.
  if (panelHeader("Settings", "sliders-horizontal", {}, true).close && onClose_) onClose_();
  static constexpr std::array<Tab, 4> kTabs = {{{"tools", "wrench", "Tools"},
                                                {"view", "eye", "View"},
                                                {"env", "sun", "Env"},
                                                {"stats", "chart-column", "Stats"}}};
  // The choice is stored before the content is picked, so the new tab's content shows in this same
  // frame.
  if (auto chosen = tabStrip("rightTabs", kTabs, active_)) active_ = std::string(*chosen);
  beginTabContent("rightTabs", active_);
  // Branches with a callback come first; the later ones are reached when it is empty or, for
  // stats, when no model is loaded.
  if (active_ == "tools" && contents.tools) {
    contents.tools();
  } else if (active_ == "view" && contents.view) {
    contents.view();
  } else if (active_ == "env" && contents.env) {
    contents.env();
  } else if (active_ == "stats" && modelLoaded && contents.stats) {
    contents.stats();
  } else if (active_ == "tools") {
    emptyState("wrench", "Tools", "Camera bookmarks, screenshots and recording come here");
  } else if (active_ == "view") {
    emptyState("eye", "View", "View modes and scene overlays come here");
  } else if (active_ == "env") {
    emptyState("sun", "Environment", "Lighting presets and the background come here");
  } else if (!modelLoaded) {
    // Never shown by the root, which makes this panel only while a model is loaded.
    ImGui::Dummy(ImVec2(0, 0));
    emptyState("chart-column", "Load a model to see stats");
  } else {
    emptyState("chart-column", "Statistics", "Frame rate, model counts and alerts come here");
  }
  endTabContent();
}

void inspectorPanel(std::string_view activeTab, const std::function<void(std::string)>& onTab,
                    const std::function<void()>& onClose, const PanelContents& contents) {
  const std::vector<HeaderAction> actions =
      contents.inspectorActions ? contents.inspectorActions() : std::vector<HeaderAction>{};
  const HeaderResult header = panelHeader("Inspector", "layers", actions, true);
  if (header.close && onClose) onClose();
  if (header.action >= 0 && contents.onInspectorAction) contents.onInspectorAction(header.action);
  static constexpr std::array<Tab, 4> kTabs = {{{"tree", "layers", "Tree"},
                                                {"properties", "box", "Props"},
                                                {"stats", "chart-column", "Stats"},
                                                {"materials", "palette", "Mat"}}};
  // A stored tab the strip does not know shows the first.
  std::string_view active = kTabs[0].id;
  // The match is kept as the strip's own id, which stays valid if onTab changes the string behind
  // activeTab.
  for (const Tab& t : kTabs)
    if (t.id == activeTab) active = t.id;
  // Only reported: this frame still draws the old tab, and the new one shows once the caller
  // passes it in as activeTab.
  if (auto chosen = tabStrip("inspectorTabs", kTabs, active); chosen && onTab)
    onTab(std::string(*chosen));
  beginTabContent("inspectorTabs", active);
  const std::function<void()>* content = active == "tree"         ? &contents.tree
                                         : active == "properties" ? &contents.properties
                                         : active == "stats"      ? &contents.modelStats
                                                                  : &contents.materials;
  if (*content)
    (*content)();
  else if (active == "tree")
    emptyState("layers", "Scene tree", "The model's nodes come here");
  else if (active == "properties")
    emptyState("box", "Properties", "The selected node's properties come here");
  else if (active == "stats")
    emptyState("chart-column", "Model statistics", "Counts of the loaded model come here");
  else
    emptyState("palette", "Materials", "The model's materials come here");
  endTabContent();
}

}  // namespace ombrix::ui::frame
