// The main window's interface module: Dear ImGui with the widget kit on the window's GL
// context, the application root over it, and the 3D view rendered at its region's size and
// composited as one image. Keys go through the command table; the 3D view gets the pointer only
// inside its region. Files named on the command line open once the viewer is ready.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/DragWatch.h"
#include "app/InspectorView.h"
#include "app/PreferencesDialog.h"
#include "app/ToolsService.h"
#include "app/ViewportView.h"
#include "host/Host.h"
#include "host/WindowView.h"
#include "imgui/FrameCopy.h"
#include "platform/Clock.h"
#include "platform/Downloads.h"
#include "platform/EventBus.h"
#include "platform/FileDialog.h"
#include "platform/Process.h"
#include "state/OmbrixViewerStore.h"
#include "ui/commands/CommandTable.h"
#include "ui/frame/AppRoot.h"
#include "ui/frame/FileChooser.h"
#include "ui/kit/Cursor.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Kit.h"
#include "ui/right/StatsTab.h"
#include "ui/right/ToolsTab.h"
#include "ui/timeline/AnimationTimeline.h"
#include "ui/timeline/TimelineModel.h"

namespace ombrix::app {

class MainWindow final : public host::WindowView {
 public:
  MainWindow(const host::MainWindowParts& parts, OmbrixViewerStore& store,
             std::vector<std::filesystem::path> startFiles);
  ~MainWindow() override;

  void handleEvent(const SDL_Event& event) override;
  void frame(int drawableWidth, int drawableHeight) override;
  bool wantsFrame() const override;
  // A share of the 3D frame on its way, between interface frames.
  bool hasWork() const override { return viewport_.hasStep(); }
  void work() override { viewport_.step(); }

 private:
  void followPointer();
  // Input whose answer is not fully on screen yet (see inputFrames_).
  bool inputUnanswered() const;
  void key(const SDL_KeyboardEvent& key, bool down);
  void openModelDialog();
  void openFilesDialog();
  void openWelcomeDialog();
  void exportView();
  void drawDialogs();
  // The theme, fonts, kit and logo at scale_; `rebuilt` when they replace earlier ones (the
  // interface scale changed), whose font texture must then be made anew.
  void loadInterface(bool rebuilt);

  SDL_Window* window_;
  WindowControl& control_;
  OmbrixViewerStore& store_;
  double displayScale_;  // the window's pixel density
  int uiScale_;          // the preference it was drawn at, in percent
  double scale_;         // both: logical pixels to drawable ones
  SteadyClock clock_;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<ui::kit::FontSet> fonts_;
  std::unique_ptr<ui::kit::SdlCursors> cursors_;
  std::unique_ptr<ui::kit::Kit> kit_;
  unsigned logo_ = 0, largeLogo_ = 0;
  imgui::FrameCopy frameCopy_;  // the 3D frame into the window, while it is drawn

  ui::CommandTable commands_;
  EventBus events_;
  // The player bar's model (also the Animation menu's) and the bar in the bottom region.
  ui::timeline::TimelineModel timelineModel_{store_};
  ui::timeline::AnimationTimeline timeline_{store_, timelineModel_};
  SystemProcessLauncher launcher_;
  // Screenshots, captures and videos all go to the download folder through this one.
  DownloadsSaver saver_{launcher_};
  ViewportView viewport_;
  std::unique_ptr<InspectorView> inspector_;
  DesktopFileDialog dialog_{launcher_};
  // Open and Export: the desktop's chooser, or the built-in browser when none answers.
  ui::frame::FileChooser chooser_;
  std::unique_ptr<ui::frame::AppRoot> root_;
  Subscription fullscreen_;
  Subscription samples_;
  PreferencesDialog preferences_{store_};
  std::unique_ptr<ToolsService> tools_;
  std::unique_ptr<ui::right::ToolsTab> toolsTab_;

  std::vector<std::filesystem::path> startFiles_;
  // Files of a drop that is still arriving, one event each.
  std::vector<std::filesystem::path> dropped_;
  DragWatch drag_;
  bool showShortcuts_ = false, showAbout_ = false;
  // Frames still to draw after the last input (hover, fades and motion settle).
  int settleFrames_ = 2;
  std::optional<double> motionUntil_;
  // What input leaves to draw, however long a frame takes: frames owed to the latest input
  // event, the store as the last frame began (a change since is not on screen yet), and when the
  // kit's eased looks that frame drew come to rest.
  int inputFrames_ = 0;
  StoreState drawnState_;
  // The interface's frames for its own motion while the 3D view draws (20 a second).
  static constexpr double kBusyFrameMs = 50;
  double drawnAtMs_ = 0;
  double settlesAtMs_ = 0;
  std::string renderer_;
  // The Stats tab: its frame-rate sampler, and the loaded model's facts for the health checks
  // (gathered once per load).
  ui::right::StatsTab statsTab_;
  ModelFacts facts_;
  std::uint64_t factsGeneration_ = ~std::uint64_t{0};
};

}  // namespace ombrix::app
